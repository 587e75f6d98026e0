#include "exit_confirmation.h"

#include "app_state.h"
#include "autosave_file.h"
#include "guard.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "session_controller.h"
#include "session_state.h"
#include "status_line.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace pellomar {

namespace {

const QString FAILURE_LABEL = QStringLiteral("exit_failure_label");

// The warning covers the status line, so a failure behind its buttons is said in it.
void show_in_warning(MessageWindow* window, const QString& text) {
    auto* label = window->findChild<QLabel*>(FAILURE_LABEL);
    // One line: a long reason gives up its end here, and shows whole as the tooltip.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
    label->show();
    window->layout()->activate();
}

} // namespace

void close_program(App& app) {
    // One question at a time: a second request only brings the open one back to the front.
    if (QWidget* open = QApplication::activeModalWidget()) {
        open->raise();
        open->activateWindow();
        return;
    }
    if (app.session->running)
        show_running_exit_message(app);
    else
        show_normal_exit_message(app);
}

void show_normal_exit_message(App& app) {
    MessageWindow* window = prepare_message_window(app, EXIT_QUESTION_WIDTH, EXIT_QUESTION_HEIGHT);
    window->setObjectName(QStringLiteral("exit_question"));
    add_message_label(window, QStringLiteral("Are you sure you want to exit?"), calibri(15, true),
                      25, 25);
    QHBoxLayout* row = add_button_row(window, 0, 0);
    QPushButton* yes = message_button(window, QStringLiteral("yes_button"), QStringLiteral("YES"),
                                      calibri(15, true), 12, DROP_RED);
    QPushButton* no = message_button(window, QStringLiteral("no_button"), QStringLiteral("NO"),
                                     calibri(15, true), 12, GO_GREEN);
    add_to_row(row, yes, 10);
    add_to_row(row, no, 10);
    finish_message_window(window);
    on_click(app, yes, [&app] { destroy_main_window(app); });
    on_click(app, no, [window] { window->close_window(); });
}

void show_running_exit_message(App& app) {
    MessageWindow* window =
        prepare_message_window(app, RUNNING_WARNING_WIDTH, RUNNING_WARNING_HEIGHT);
    window->setObjectName(QStringLiteral("running_exit_warning"));
    add_message_label(window, QStringLiteral("⚠ Warning!"), calibri(25, true), 20, 10);
    add_message_label(window, QStringLiteral("Session is currently running ⏱"), calibri(18, true),
                      0, 0);
    QPushButton* stay =
        message_button(window, QStringLiteral("stay_button"), QStringLiteral("⏱ Stay in Pellomar"),
                       calibri(11, true), 20, GO_GREEN);
    add_centered(window, stay, 10, 10);
    QHBoxLayout* row = add_button_row(window, 10, 10);
    // "&&" shows one "&"; a single one would be read as a shortcut marker and vanish.
    QPushButton* save = message_button(window, QStringLiteral("save_exit_button"),
                                       QStringLiteral("💾 STOP, SAVE && EXIT"), calibri(11, true),
                                       23, SAVE_EXIT_YELLOW);
    QPushButton* discard = message_button(window, QStringLiteral("discard_exit_button"),
                                          QStringLiteral("❌ DISCARD SESSION && EXIT"),
                                          calibri(11, true), 23, DROP_RED);
    add_to_row(row, save, 10);
    add_to_row(row, discard, 10);
    // In the free space below the row; empty and hidden until an exit fails. One line fits.
    QLabel* failure = add_message_label(window, QString(), calibri(9, true), 0, 0);
    failure->setObjectName(FAILURE_LABEL);
    failure->setFixedWidth(RUNNING_WARNING_WIDTH - 20);
    set_text_color(failure, REFUSED_COLOUR);
    failure->hide();
    finish_message_window(window);
    on_click(app, stay, [window] { window->close_window(); });
    on_click(app, save, [&app, window] { save_session_and_exit(app, window); });
    on_click(app, discard, [&app, window] { discard_session_and_exit(app, window); });
}

void save_session_and_exit(App& app, MessageWindow* window) {
    window->close_window();
    stop_timer(app);
    // STOP keeps the session alive when it could not store it, and a stored session whose
    // autosave file stayed would be offered again at the next start: either way the program
    // goes on, with STOP's message in view.
    if (app.session->start_time || autosave_file_exists(app.storage.AUTOSAVE_FILE)) {
        // The user asked to leave and was kept: the reason must not go after a moment.
        keep_status_in_sight(app);
        return;
    }
    destroy_main_window(app);
}

void discard_session_and_exit(App& app, MessageWindow* window) {
    try {
        discard_running_session(app);
    } catch (const LogStoreError& error) {
        show_in_warning(window, QStringLiteral("❌ ") + error.reason());
        return;
    }
    window->close_window();
    destroy_main_window(app);
}

void destroy_main_window(App& app) {
    if (!app.widgets.window)
        return;
    // Later, not now: the press that asked for it is still being delivered to a widget of the
    // window. The ticks stop once it is gone, and exec() returns at once.
    app.widgets.window->deleteLater();
    QCoreApplication::exit(0);
}

} // namespace pellomar
