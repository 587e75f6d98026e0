/*
 * Sets the style, palette and font substitutes of the whole application, and recolours single
 * widgets on top of them. The functions that recolour a widget copy its current palette, change a
 * few roles and set it back, so the other roles keep the values they had. Buttons get a style
 * sheet as well, since the palette alone does not give their exact colours. The colour strings may
 * be "#RRGGBB" or names such as "red", as QColor reads both.
 */
#include "look.h"

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QMenu>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace pellomar {

void set_application_look() {
    // QApplication takes ownership of the style object, so nothing here deletes it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(light_palette());
    // Carlito is Calibri's metric twin where Calibri is missing. The emoji font must be a
    // substitute of the text font, not a second family: Qt 6.4 ignores the emoji variation
    // selector and would otherwise draw "▶" and "⚠️" as black text glyphs.
    QFont::insertSubstitutions(QStringLiteral("Calibri"),
                               {QStringLiteral("Carlito"), QStringLiteral("Noto Color Emoji")});
}

QPalette light_palette() {
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor chrome(0xEF, 0xEF, 0xEF);
    const QColor grey_text(0x80, 0x80, 0x80);
    // Qt derives a full palette from this one button colour; a role that the loop below does not
    // name keeps the derived value.
    QPalette palette(chrome);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled differs in three ways: grey text, fields that take the chrome colour instead of
        // white, and a grey highlight.
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? grey_text : black;
        palette.setColor(group, QPalette::Window, chrome);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, disabled ? chrome : white);
        palette.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, grey_text);
        palette.setColor(group, QPalette::Button, chrome);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::Light, white);
        palette.setColor(group, QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
        palette.setColor(group, QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
        palette.setColor(group, QPalette::Dark, QColor(0x80, 0x80, 0x80));
        palette.setColor(group, QPalette::Shadow, QColor(0x50, 0x50, 0x50));
        palette.setColor(group, QPalette::Highlight,
                         disabled ? QColor(0x91, 0x91, 0x91) : QColor(0x30, 0x8C, 0xC6));
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, QColor(Qt::blue));
        palette.setColor(group, QPalette::LinkVisited, QColor(Qt::magenta).darker());
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        palette.setColor(group, QPalette::ToolTipText, black);
    }
    return palette;
}

QFont calibri(int points, bool bold) {
    QFont font(QStringLiteral("Calibri"), points);
    font.setBold(bold);
    return font;
}

int character_width(const QFont& font, int characters) {
    // If "0" is 8 pixels wide, 10 characters give 80 pixels. Text of wider letters, such as "W",
    // fits fewer than that in a proportional font.
    return characters * QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
}

// An empty pressed_text keeps the normal text colour. An empty pressed_background divides the
// brightness of the background by 1.15, so a value of 230 becomes 200.
void set_colors(QWidget* widget, const QString& background, const QString& text,
                const QString& pressed_background, const QString& pressed_text) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Button, QColor(background));
    // Set for two groups only, so the Disabled group keeps its own grey text in the palette.
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(text));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(text));
    widget->setPalette(palette);
    // Fusion pales and desaturates a button's colour; a style sheet shows it as given.
    const QColor pressed =
        pressed_background.isEmpty() ? QColor(background).darker(115) : QColor(pressed_background);
    // %1 and %2 are the normal background and text, %3 and %4 those while pressed, %5 to %7 the
    // frame, hover and focus colours. Among equally specific rules the later one wins, so the
    // order matters: the focus frame overrides the hover border, and the disabled grey overrides
    // the other text colours.
    widget->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid "
                       "%5; border-radius: 3px; }"
                       "QPushButton:hover { border-color: %6; }"
                       // The keyboard's place must show, or Tab leads nowhere visible.
                       "QPushButton:focus { border: 2px solid %7; }"
                       "QPushButton:pressed { background-color: %3; color: %4; }"
                       "QPushButton:disabled { color: #8C8C8C; }")
            .arg(QColor(background).name(), QColor(text).name(), pressed.name(),
                 pressed_text.isEmpty() ? QColor(text).name() : QColor(pressed_text).name(),
                 FRAME_COLOUR, DARK_SLATE, FOCUS_FRAME_COLOUR));
}

void set_text_color(QWidget* widget, const QString& text) {
    QPalette palette = widget->palette();
    // Without a group, setColor() writes Active, Inactive and Disabled alike, so the label keeps
    // this colour while disabled.
    palette.setColor(QPalette::WindowText, QColor(text));
    widget->setPalette(palette);
}

void fill_background(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(BACKGROUND));
    widget->setPalette(palette);
    // A plain child widget does not paint its Window colour by itself; without this flag the
    // palette change would not show there.
    widget->setAutoFillBackground(true);
}

void set_menu_look(QMenu* menu) {
    menu->setFont(calibri(12));
    menu->setTearOffEnabled(false);
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Window, QColor(QStringLiteral("white")));
    palette.setColor(QPalette::Base, QColor(QStringLiteral("white")));
    // Black text for the entries that can be chosen; a disabled one keeps the style's grey.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, QColor(QStringLiteral("black")));
        palette.setColor(group, QPalette::Text, QColor(QStringLiteral("black")));
        palette.setColor(group, QPalette::ButtonText, QColor(QStringLiteral("black")));
    }
    menu->setPalette(palette);
}

QString resource_path(const QString& name) {
    // ":/" is the root of Qt's resource system, so "icon.ico" becomes ":/icon.ico", which QIcon
    // opens like a file path.
    return QStringLiteral(":/") + name;
}

} // namespace pellomar
