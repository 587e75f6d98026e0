#include "app/look.h"

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace pellomar {

void set_application_look() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Carlito is Calibri's metric twin where Calibri is missing. The emoji font must be a
    // substitute of the text font, not a second family: Qt 6.4 ignores the emoji variation
    // selector and would otherwise draw "▶" and "⚠️" as black text glyphs.
    QFont::insertSubstitutions(QStringLiteral("Calibri"),
                               {QStringLiteral("Carlito"), QStringLiteral("Noto Color Emoji")});
}

QFont calibri(int points, bool bold) {
    QFont font(QStringLiteral("Calibri"), points);
    font.setBold(bold);
    return font;
}

int character_width(const QFont& font, int characters) {
    return characters * QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
}

void set_colors(QWidget* widget, const QString& background, const QString& text,
                const QString& pressed_background, const QString& pressed_text) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Button, QColor(background));
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(text));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(text));
    widget->setPalette(palette);
    // Fusion pales and desaturates a button's colour; a style sheet shows it as given.
    const QColor pressed =
        pressed_background.isEmpty() ? QColor(background).darker(115) : QColor(pressed_background);
    widget->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid "
                       "#6F7F96; border-radius: 3px; }"
                       "QPushButton:hover { border-color: #27293F; }"
                       "QPushButton:pressed { background-color: %3; color: %4; }"
                       "QPushButton:disabled { color: #8C8C8C; }")
            .arg(QColor(background).name(), QColor(text).name(), pressed.name(),
                 pressed_text.isEmpty() ? QColor(text).name() : QColor(pressed_text).name()));
}

void set_text_color(QWidget* widget, const QString& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(text));
    widget->setPalette(palette);
}

void fill_background(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(BACKGROUND));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace pellomar
