// The one application state: the session, the status line's pending restore, the compact
// view, the main window's widgets by their names, the storage locations and the seams.
// Handlers are free functions over it; a test may build as many as it likes.
#pragma once

#include "seams.h"
#include "storage.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace pellomar {

// Held by pointer, so that a change to the log store's scans rebuilds only what reads the logs.
class LogCache;
class LogNameValidator;
class MessageWindow;

// Each part is written by one file (the widgets: the main window's builders); the names inside
// are the state's own.
struct SessionState { // session_controller
    bool running = false;
    std::optional<double> start_time; // epoch seconds; absent when idle
    QDateTime start_label_time;       // whole seconds, local
    QString current_category;
};

struct StatusLineState { // status_line
    std::optional<TimerHandle> status_after_id;
    // Why the log folder could not be read; empty once a reading of it succeeds.
    QString folder_unread;
    // Whether the log name entry holds a name (READY_TEXT, else IDLE_TEXT): asked of the window
    // that owns the entry, so that the status line reads none of its widgets.
    std::function<bool()> name_entered;
    // The running session's start as its label shows it, or nothing while none runs: the
    // session layer's answer, handed down by the app, so that the status line reads none of
    // the session's state.
    std::function<std::optional<QDateTime>()> running_since;
};

struct CompactViewState { // compact_view
    bool compact_mode = false;
    QPointer<QWidget> compact_window;
    QPointer<QLabel> compact_timer_label;
    QPointer<QLabel> compact_total_label;
    QPointer<QMenu> compact_menu;
    std::optional<QPoint> compact_position;
    int drag_x = 0;
    int drag_y = 0;
};

struct AwayState { // time_away
    // The previous tick of the running session, on both clocks.
    std::optional<double> last_tick_seconds;
    std::optional<double> last_tick_monotonic;
    // Epoch seconds of the last input, once no input has come for the idle limit.
    std::optional<double> idle_from;
    // The time away that the open window asks about, in epoch seconds.
    double away_from = 0;
    double away_to = 0;
    QPointer<MessageWindow> away_window;
    // "Don't ask again" was ticked for the session that started at this time.
    std::optional<double> not_asking_for;
    // The compact window while it stands in for the main window, else null: the windows
    // layer's answer, handed down by the app, so that the session layer reads none of its state.
    std::function<QWidget*()> compact_shown;
};

struct SessionTableState { // session_table, navigation
    // The entry's text of the last load of one log; empty while the table shows all logs.
    QString searched_log;
    // The running session's log, or nothing while none runs: the session layer's answer,
    // handed down by the app, so that the table's handlers read none of the session's state.
    std::function<std::optional<QString>()> running_log;
};

struct MainWidgets { // main_window, controls; table_menu: navigation
    // Null once the main window has been destroyed (the program is ending).
    QPointer<QMainWindow> window;
    QMenuBar* menu_bar = nullptr;
    QMenu* view_menu = nullptr;
    QMenu* help_menu = nullptr;
    QAction* refresh_table_action = nullptr;
    QAction* report_action = nullptr;
    QAction* compact_view_action = nullptr;
    QAction* quick_start_action = nullptr;
    QAction* view_readme_action = nullptr;
    QAction* report_issue_action = nullptr;
    QLineEdit* category_entry = nullptr;
    LogNameValidator* category_validator = nullptr; // the entry's own
    QPushButton* search_button = nullptr;
    QLabel* total_label = nullptr;
    QLabel* logo_label = nullptr;
    QLabel* version_label = nullptr;
    QLabel* timer_label = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* stop_button = nullptr;
    QPushButton* log_button = nullptr;
    QPushButton* folder_button = nullptr;
    QTreeWidget* tree = nullptr;
    QMenu* table_menu = nullptr;
    QLabel* total_logs_label = nullptr;
    QLabel* total_sessions_label = nullptr;
    QLabel* bottom_datetime_label = nullptr;
    QPixmap logo_photo; // logo.png at 95 × 95
};

struct App {
    explicit App(Seams seams_in);
    // The main window owns every widget; deleting it here ends them all.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    SessionState session;
    StatusLineState status;
    CompactViewState compact;
    AwayState away;
    SessionTableState table;
    MainWidgets widgets;
    StorageLocations storage;            // start-up
    std::unique_ptr<LogCache> log_cache; // every total and count read from the logs; never null
    Seams seams;
    // Called after every session stored (STOP, recovery) by the windows that show the logs,
    // so that the session layer needs to know none of them.
    std::vector<std::function<void()>> session_stored;
    // Puts a text on every label that shows the timer; set by the app, which composes the
    // views that have one, so that the session layer writes none of theirs.
    std::function<void(const QString&)> timer_shown;
};

inline void notify_session_stored(App& app) {
    for (const auto& hook : app.session_stored)
        hook();
}

inline std::optional<QString> running_log(const App& app) {
    return app.table.running_log ? app.table.running_log() : std::nullopt;
}

inline void show_timer(App& app, const QString& text) {
    if (app.timer_shown)
        app.timer_shown(text);
}

} // namespace pellomar
