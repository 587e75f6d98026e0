#include "message_window.h"

#include "app_state.h"
#include "guard.h"
#include "look.h"
#include "placement.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace pellomar {

namespace {

QVBoxLayout* column(MessageWindow* window) {
    return static_cast<QVBoxLayout*>(window->layout());
}

} // namespace

MessageWindow::MessageWindow(QWidget* main_window) : QDialog(main_window) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MessageWindow::close_window() {
    // done() closes without a close event, which reject() would swallow.
    done(QDialog::Accepted);
}

QPoint centered_position(QPoint main_pos, QSize main_size, QSize size) {
    return {main_pos.x() + floor_half(main_size.width() - size.width()),
            main_pos.y() + floor_half(main_size.height() - size.height())};
}

void center_window_on_main(App& app, QWidget* child, int width, int height) {
    child->hide();
    // Qt keeps geometry current without a pass of the event loop; pos() is the frame's corner,
    // as move() takes it.
    QWidget* main = app.widgets.window;
    const QSize size(width, height);
    // On the screen's free area whatever the main window's place: never under a taskbar or
    // with its title bar out of reach.
    const QPoint position =
        kept_in_area(available_area(main), centered_position(main->pos(), main->size(), size),
                     frame_size_of(child, size, main));
    child->resize(width, height);
    move_frame_to(child, position, main);
    child->show();
}

MessageWindow* prepare_message_window(App& app, int width, int height) {
    // A child of the main window is also its transient dialog: kept above it, gone with it.
    auto* window = new MessageWindow(app.widgets.window);
    window->setWindowTitle(MESSAGE_TITLE);
    fill_background(window);
    window->setFixedSize(width, height);
    window->setWindowIcon(QIcon(resource_path(QStringLiteral("icon.ico"))));
    // The grab: every other window of the program is blocked while this one exists. Set
    // before it is shown, as Qt applies modality when a window is shown; show() keeps the
    // event loop and with it the ticks going.
    window->setWindowModality(Qt::ApplicationModal);
    // The window itself holds the focus, not a button that Space or Return would press.
    window->setFocusPolicy(Qt::StrongFocus);
    // Shown afresh, it is already on top; it takes the keyboard focus from other programs too.
    center_window_on_main(app, window, width, height);
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
    return window;
}

QLabel* add_message_label(MessageWindow* window, const QString& text, const QFont& font,
                          int space_above, int space_below) {
    auto* label = new QLabel(text, window);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    set_text_color(label, QStringLiteral("black"));
    add_centered(window, label, space_above, space_below);
    return label;
}

QPushButton* message_button(QWidget* parent, const QString& object_name, const QString& text,
                            const QFont& font, int characters, const QString& background) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setFont(font);
    // Never a default button: Return must not end the program by surprise.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedWidth(character_width(font, characters) + 12);
    button->setFixedHeight(QFontMetrics(font).height() + 8);
    set_colors(button, background, QStringLiteral("black"));
    return button;
}

void add_centered(MessageWindow* window, QWidget* element, int space_above, int space_below) {
    column(window)->addSpacing(space_above);
    column(window)->addWidget(element, 0, Qt::AlignHCenter);
    column(window)->addSpacing(space_below);
    // The window is already shown: a child added now would only show at the next pass of the
    // event loop, and be left out of the layout until then.
    element->show();
}

QHBoxLayout* add_button_row(MessageWindow* window, int space_above, int space_below) {
    auto* frame = new QWidget(window);
    fill_background(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    add_centered(window, frame, space_above, space_below);
    return row;
}

void add_to_row(QHBoxLayout* row, QPushButton* button, int side_space) {
    row->addSpacing(side_space);
    row->addWidget(button);
    row->addSpacing(side_space);
    button->show();
}

void on_click(App& app, QPushButton* button, const std::function<void()>& action) {
    // Connected to the button itself: once the window is gone no press can reach the action.
    QObject::connect(button, &QPushButton::clicked, button,
                     [&app, action] { run_guarded(app, action); });
}

void finish_message_window(MessageWindow* window) {
    column(window)->addStretch(1);
    // The content came after show(): lay it out now, not at the next pass of the event loop.
    column(window)->activate();
}

QLabel* add_question_label(MessageWindow* window, const QString& pattern, const QStringList& names,
                           const QFont& font, int space_above, int space_below) {
    const int width = window->width() - 30;
    const QFontMetrics metrics(font);
    QString text = pattern;
    for (const QString& name : names)
        text = text.arg(metrics.elidedText(name, Qt::ElideMiddle, width));
    QLabel* label = add_message_label(window, text, font, space_above, space_below);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
    return label;
}

QLabel* add_refusal_label(MessageWindow* window, const QString& object_name) {
    QLabel* label = add_message_label(window, QString(), calibri(11, true), 0, 4);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    label->setFixedWidth(window->width() - 30);
    label->setMinimumHeight(label->fontMetrics().height());
    set_text_color(label, REFUSED_COLOUR);
    return label;
}

SaveCancelButtons add_save_cancel_row(MessageWindow* window, const QString& prefix,
                                      int space_above) {
    QHBoxLayout* row = add_button_row(window, space_above, 10);
    const QFont font = calibri(13, true);
    SaveCancelButtons buttons{message_button(window, prefix + QLatin1String("_save_button"),
                                             QStringLiteral("💾 SAVE"), font, 10, GO_GREEN),
                              message_button(window, prefix + QLatin1String("_cancel_button"),
                                             QStringLiteral("CANCEL"), font, 10, CANCEL_GREY)};
    add_to_row(row, buttons.save, 10);
    add_to_row(row, buttons.cancel, 10);
    return buttons;
}

void fit_message_window(App& app, MessageWindow* window) {
    column(window)->activate();
    const int needed = column(window)->sizeHint().height();
    if (needed <= window->height())
        return;
    window->setFixedSize(window->width(), needed);
    center_window_on_main(app, window, window->width(), needed);
}

} // namespace pellomar
