// The program's modal dialog and the rule that places secondary windows over the main window.
// Message windows are built afresh each time, closed only by their own buttons, and go with
// the main window.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QFont;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace pellomar {

struct App;

inline const QString MESSAGE_TITLE = QStringLiteral("Pellomar Message");

// Its close box and Escape do nothing unless on_close_request says what they do (for windows
// where they mean "cancel"): otherwise only its buttons end it.
class MessageWindow : public QDialog {
  public:
    explicit MessageWindow(QWidget* main_window);
    void reject() override {
        if (on_close_request)
            on_close_request();
    }
    std::function<void()> on_close_request;
    // Closes and destroys the window; the input grab ends with it.
    void close_window();
};

// Top-left corner of a window of `size` centred on a main window at `main_pos` of `main_size`.
// The halves are floored, also when negative.
QPoint centered_position(QPoint main_pos, QSize main_size, QSize size);

// Hides the child, gives it width × height centred on the main window and kept inside the
// screen's available area (kept_in_area), shows it again.
void center_window_on_main(App& app, QWidget* child, int width, int height);

// A message window of width × height, shown over the main window, application-modal and
// focused, still empty: the caller adds the content.
MessageWindow* prepare_message_window(App& app, int width, int height);

// Content helpers. Spaces are pixels above and below; every element is centred across.
QLabel* add_message_label(MessageWindow* window, const QString& text, const QFont& font,
                          int space_above, int space_below);
QPushButton* message_button(QWidget* parent, const QString& object_name, const QString& text,
                            const QFont& font, int characters, const QString& background);
// Any element, centred across, with its space above and below.
void add_centered(MessageWindow* window, QWidget* element, int space_above, int space_below);
// A row for buttons in a frame of the window's background.
QHBoxLayout* add_button_row(MessageWindow* window, int space_above, int space_below);
// A button at the row's right end, `side_space` pixels on its left and right.
void add_to_row(QHBoxLayout* row, QPushButton* button, int side_space);
// A press of the button runs action through the guard.
void on_click(App& app, QPushButton* button, const std::function<void()>& action);
// Everything below the last element stays empty.
void finish_message_window(MessageWindow* window);

// A question that names logs, as add_message_label: the text wraps at the window's width, and
// each name, which a log made by hand may make hundreds of characters long, gives up its
// middle to fit one line. `pattern` holds %1, %2, ... for the names.
QLabel* add_question_label(MessageWindow* window, const QString& pattern, const QStringList& names,
                           const QFont& font, int space_above, int space_below);
// Under a window's fields: why its SAVE refused, red, wrapping at the window's width.
QLabel* add_refusal_label(MessageWindow* window, const QString& object_name);

// The row of a window that saves: "💾 SAVE" and "CANCEL", named {prefix}_save_button and
// {prefix}_cancel_button.
struct SaveCancelButtons {
    QPushButton* save;
    QPushButton* cancel;
};
SaveCancelButtons add_save_cancel_row(MessageWindow* window, const QString& prefix,
                                      int space_above);

// After finish_message_window: the window made as tall as what it holds where its content
// needs more than it was given, and centred again.
void fit_message_window(App& app, MessageWindow* window);

} // namespace pellomar
