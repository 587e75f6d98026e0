/*
 * Connects the main window's buttons, menu actions and search field to their handlers, then fills
 * callbacks in the application state through which other parts reach the session, the report and
 * the compact view. The controls, app.table, app.away and app.compact must exist before these are
 * used, and app must outlive the callbacks, which hold it by reference. It is meant to run once: a
 * second call would connect each handler again.
 */
#include "wiring.h"

#include "app.h"
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "guard.h"
#include "help_windows.h"
#include "main_window.h"
#include "navigation.h"
#include "report_window.h"
#include "session_controller.h"
#include "session_form.h"
#include "session_note.h"
#include "session_state.h"
#include "table_state.h"
#include "ticks.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace pellomar {

// Every handler runs through the guard. The menu entries, SEARCH, Return, VIEW LOG FILE,
// OPEN LOGS and the table's bindings are connected here as their handlers arrive.
void connect_handlers(App& app, MainWindow& window) {
    // The window is the context object here and in the connections below, so they end when it is
    // destroyed.
    QObject::connect(app.widgets.start_button, &QPushButton::clicked, app.widgets.window,
                     guarded(app, start_timer));
    QObject::connect(app.widgets.stop_button, &QPushButton::clicked, app.widgets.window,
                     guarded(app, stop_timer));
    QObject::connect(app.widgets.compact_view_action, &QAction::triggered, app.widgets.window,
                     guarded(app, enter_compact_view));
    // The names cross here: the quick start entry runs open_readme_window, while the README entry
    // below runs open_full_readme.
    QObject::connect(app.widgets.quick_start_action, &QAction::triggered, app.widgets.window,
                     guarded(app, open_readme_window));
    QObject::connect(app.widgets.view_readme_action, &QAction::triggered, app.widgets.window,
                     guarded(app, open_full_readme));
    QObject::connect(app.widgets.report_issue_action, &QAction::triggered, app.widgets.window,
                     guarded(app, show_report_issue));

    QObject::connect(app.widgets.search_button, &QPushButton::clicked, app.widgets.window,
                     guarded(app, on_enter));
    QObject::connect(app.widgets.category_entry, &QLineEdit::returnPressed, app.widgets.window,
                     guarded(app, on_enter));
    QObject::connect(app.widgets.log_button, &QPushButton::clicked, app.widgets.window,
                     guarded(app, view_log_file));
    QObject::connect(app.widgets.folder_button, &QPushButton::clicked, app.widgets.window,
                     guarded(app, open_log_folder));
    QObject::connect(app.widgets.refresh_table_action, &QAction::triggered, app.widgets.window,
                     guarded(app, refresh_table));
    QObject::connect(app.widgets.report_action, &QAction::triggered, app.widgets.window,
                     guarded(app, open_report_window));
    // log_changed is a list and takes one more listener; the callbacks below are single slots,
    // where a later assignment replaces the earlier one.
    app.log_changed.push_back([&app] { refresh_report_window(app); });
    app.timer_shown = [&app](const QString& text) { show_timer_text(app, text); };
    // Qt emits this signal only while the field's context menu policy is CustomContextMenu. The
    // position is in the field's own coordinates.
    QObject::connect(
        app.widgets.category_entry, &QLineEdit::customContextMenuRequested, app.widgets.window,
        [&app](const QPoint& pos) { run_guarded(app, [&] { show_entry_menu(app, pos); }); });
    // Asks the session at each call instead of keeping a copy, so the answer follows a start or
    // stop; running_since does the same.
    app.table->running_log = [&app] { return running_session_log(app); };
    app.status.running_since = [&app] { return running_session_start(app); };
    // Null outside compact mode, so a caller must check the result.
    app.away->compact_shown = [&app]() -> QWidget* {
        return app.compact->compact_mode ? app.compact->compact_window.data() : nullptr;
    };
    bind_session_table(app);
    add_note_entry(app);
    add_log_completion(app, app.widgets.category_entry);

    // Starts from false, so if on_close_request throws before the assignment, no permission is
    // recorded. The answer travels through the captured variable because the guarded lambda itself
    // returns nothing.
    window.close_requested = [&app] {
        bool may_close = false;
        run_guarded(app, [&] { may_close = on_close_request(app); });
        return may_close;
    };
}

} // namespace pellomar
