// The one application state: the session, the status line's pending restore, the compact
// view, the main window's widgets by their names, the storage locations and the seams.
// Handlers are free functions over it; a test may build as many as it likes. Each layer's part
// is complete only in that layer's own header, so that a layer below cannot reach it.
#pragma once

#include "seams.h"
#include "storage.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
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

// The parts of the layers above, each in its layer: table_state.h (ui/logstore),
// session_state.h (ui/session), compact_state.h (ui/windows).
struct SessionTableState;
struct SessionState;
struct AwayState;
struct CompactViewState;

// A part held by pointer that keeps the constness of the state that holds it.
template <typename T> class Part {
  public:
    explicit Part(std::unique_ptr<T> part) : part_(std::move(part)) {}
    T* operator->() { return part_.get(); }
    const T* operator->() const { return part_.get(); }
    T& operator*() { return *part_; }
    const T& operator*() const { return *part_; }

  private:
    std::unique_ptr<T> part_;
};

// Each part is written by one file (the widgets: the main window's builders); the names inside
// are the state's own.

struct StatusLineState { // status_line
    std::optional<TimerHandle> status_after_id;
    // Why the log folder could not be read; empty once a reading of it succeeds.
    QString folder_unread;
    // A standing notice of the log folder (conflict copies from a sync): shown where the idle or
    // ready text would be, after folder_unread.
    QString folder_notice;
    // The logs that could not be read, by name, with the reason: the figures shown lack them. A
    // log leaves once a reading of it, or of the whole folder, succeeds.
    QMap<QString, QString> logs_unread;
    // Whether the log name entry holds a name (READY_TEXT, else IDLE_TEXT): asked of the window
    // that owns the entry, so that the status line reads none of its widgets.
    std::function<bool()> name_entered;
    // The running session's start as its label shows it, or nothing while none runs: the
    // session layer's answer, handed down by the app, so that the status line reads none of
    // the session's state.
    std::function<std::optional<QDateTime>()> running_since;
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
    // Both where every part is complete: in the app, above every layer.
    explicit App(Seams seams_in);
    // The main window owns every widget; deleting it here ends them all.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Part<SessionState> session;
    StatusLineState status;
    Part<CompactViewState> compact;
    Part<AwayState> away;
    Part<SessionTableState> table;
    MainWidgets widgets;
    StorageLocations storage;            // start-up
    std::unique_ptr<LogCache> log_cache; // every total and count read from the logs; never null
    Seams seams;
    // Called after every change the program makes to a log (STOP, recovery, an edit, a
    // delete) for the windows that show the logs, so that the layers that change them need to
    // know none of them.
    std::vector<std::function<void()>> log_changed;
    // Puts a text on every label that shows the timer; set by the app, which composes the
    // views that have one, so that the session layer writes none of theirs.
    std::function<void(const QString&)> timer_shown;
};

inline void notify_log_changed(App& app) {
    for (const auto& hook : app.log_changed)
        hook();
}

inline void show_timer(App& app, const QString& text) {
    if (app.timer_shown)
        app.timer_shown(text);
}

} // namespace pellomar
