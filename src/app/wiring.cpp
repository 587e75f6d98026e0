#include "app/wiring.h"

#include "app/app.h"
#include "app/app_state.h"
#include "app/guard.h"
#include "app/main_window.h"
#include "logstore/navigation.h"
#include "session/session_controller.h"
#include "windows/compact_view.h"
#include "windows/help_windows.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace pellomar {

// Every handler runs through the guard. The menu entries, SEARCH, Return, VIEW LOG FILE,
// OPEN LOGS and the table's bindings are connected here as their handlers arrive.
void connect_handlers(App& app) {
    QObject::connect(app.start_button, &QPushButton::clicked, app.window,
                     guarded(app, start_timer));
    QObject::connect(app.stop_button, &QPushButton::clicked, app.window, guarded(app, stop_timer));
    QObject::connect(app.compact_view_action, &QAction::triggered, app.window,
                     guarded(app, enter_compact_view));
    QObject::connect(app.quick_start_action, &QAction::triggered, app.window,
                     guarded(app, open_readme_window));
    QObject::connect(app.view_readme_action, &QAction::triggered, app.window,
                     guarded(app, open_full_readme));
    QObject::connect(app.report_issue_action, &QAction::triggered, app.window,
                     guarded(app, show_report_issue));

    QObject::connect(app.search_button, &QPushButton::clicked, app.window, guarded(app, on_enter));
    QObject::connect(app.category_entry, &QLineEdit::returnPressed, app.window,
                     guarded(app, on_enter));
    QObject::connect(app.log_button, &QPushButton::clicked, app.window,
                     guarded(app, view_log_file));
    QObject::connect(app.folder_button, &QPushButton::clicked, app.window,
                     guarded(app, open_log_folder));
    QObject::connect(app.refresh_table_action, &QAction::triggered, app.window,
                     guarded(app, refresh_table));
    QObject::connect(
        app.category_entry, &QLineEdit::customContextMenuRequested, app.window,
        [&app](const QPoint& pos) { run_guarded(app, [&] { show_entry_menu(app, pos); }); });
    bind_session_table(app);

    static_cast<MainWindow*>(app.window.data())->close_requested = [&app] {
        bool may_close = false;
        run_guarded(app, [&] { may_close = on_close_request(app); });
        return may_close;
    };
}

} // namespace pellomar
