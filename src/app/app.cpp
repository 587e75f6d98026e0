#include "app.h"

#include "app_state.h"
#include "autosave.h"
#include "change_watch.h"
#include "compact_state.h"
#include "exit_confirmation.h"
#include "guard.h"
#include "log_cache.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "look.h"
#include "main_window.h"
#include "saved_here_record.h"
#include "session_controller.h"
#include "session_editing.h"
#include "session_table.h"
#include "single_instance.h"
#include "statistics.h"
#include "statistics_labels.h"
#include "sync_conflicts.h"
#include "termination.h"
#include "ticks.h"
#include "wiring.h"

#include <QApplication>
#include <QDir>

namespace pellomar {

namespace {

// The window the user works in: the compact view while it shows, else the main window, and
// above either an open message window.
void bring_to_front(App& app) {
    QWidget* shown = app.compact->compact_mode && app.compact->compact_window
                         ? app.compact->compact_window.data()
                         : static_cast<QWidget*>(app.widgets.window);
    if (!shown)
        return;
    if (shown->isMinimized())
        shown->showNormal();
    shown->raise();
    shown->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace

std::unique_ptr<App> start_up(Seams seams, const StorageLocations& locations) {
    // 1. The storage locations and their folders.
    create_folders(locations);
    // 2. The initial state: no session, no pending restore, no compact view.
    auto app = std::make_unique<App>(std::move(seams));
    app->storage = locations;
    // Ticks over a folder where nothing changed then reuse its figures without a word to the
    // file system; where the kernel cannot tell, they ask about every log as before.
    app->log_cache->set_change_watch(kernel_change_watch());
    // 3, 4. The main window, its menu bar and controls, the close request. A window that asks
    // for a native window of its own early (the Quick Start) must not make every widget beside
    // it native, nor each window built after it.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    set_application_look();
    MainWindow& window = build_main_window(*app);
    connect_handlers(*app, window);
    // 5. The clock.
    run_guarded(*app, [&] { update_clock(*app); });
    // A move or merge of two logs cut short last time is finished before any log is read.
    ChangeFinished change_finished;
    run_guarded(*app, [&] { change_finished = finish_change_cut_short(*app); });
    trim_saved_here_record(*app);
    // 6, 7. The table, the total of all logs and the counts, from one reading of each log. A
    // log folder that cannot be read leaves the table empty and the figures unknown, says so,
    // and the program starts all the same.
    run_guarded(*app, [&] {
        FolderReading reading;
        try {
            read_whole_folder(*app, [&] {
                reading = read_log_folder(app->storage.LOG_FOLDER, *app->log_cache);
                return reading.counts;
            });
        } catch (const LogStoreError&) {
            show_unknown_figures(*app);
            throw;
        }
        show_entries(app->widgets.tree, reading.entries);
        show_total_of_all_logs(*app, reading.total, reading.counts);
        show_statistics(*app, reading.counts);
        note_conflict_copies(*app, reading.with_copies);
    });
    // 8. The timer tick, and with it the schedule that drives the clock too.
    start_ticks(*app);
    // 9. The autosave tick.
    autosave_session(*app);
    app->widgets.window->show();
    run_guarded(*app, [&] { tell_change_finished(*app, change_finished); });
    // 10. A session cut short last time: the recovery window over the main window.
    run_guarded(*app, [&] { check_autosave(*app); });
    return app;
}

int run(Seams seams) {
    // A logout must not wait on a box shown before the main window exists.
    auto before_main_window = std::make_unique<QObject>();
    end_on_termination_signal(before_main_window.get(), {});
    const std::optional<StorageLocations> locations = storage_locations_from_environment();
    if (!locations) {
        seams.desktop.show_error(nullptr, QStringLiteral("Pellomar"),
                                 QStringLiteral("Pellomar cannot start: the environment "
                                                "variable APPDATA is not set, so there is no "
                                                "folder for its files."));
        return 1;
    }
    // One Pellomar per APPDATA folder and per log folder: a second one would offer the first
    // one's live session for recovery, or write the same logs. It brings the running one to
    // the front instead.
    create_folders(*locations);
    InstanceGuard guard;
    switch (claim_single_instance(guard, locations->APPDATA_FOLDER, locations->LOG_FOLDER)) {
    case InstanceClaim::claimed:
        break;
    case InstanceClaim::already_running:
        if (!ask_running_instance_to_raise(guard.busy_folder))
            seams.desktop.show_error(nullptr, QStringLiteral("Pellomar"),
                                     QStringLiteral("Pellomar is already running."));
        return 0;
    case InstanceClaim::obstructed:
        seams.desktop.show_error(
            nullptr, QStringLiteral("Pellomar"),
            QStringLiteral("Pellomar cannot start: %1 is %2. Remove it, then start Pellomar "
                           "again.")
                .arg(QDir::toNativeSeparators(instance_lock_file(guard.busy_folder)),
                     guard.obstruction));
        return 1;
    case InstanceClaim::failed:
        seams.desktop.show_error(nullptr, QStringLiteral("Pellomar"),
                                 QStringLiteral("Pellomar cannot start: its folder %1 cannot "
                                                "be written.")
                                     .arg(QDir::toNativeSeparators(locations->APPDATA_FOLDER)));
        return 1;
    }
    const std::unique_ptr<App> app = start_up(std::move(seams), *locations);
    listen_for_raise_requests(guard, [&app] { run_guarded(*app, [&] { bring_to_front(*app); }); });
    before_main_window.reset();
    end_on_termination_signal(*app);
    // 11. The event loop, until the main window is gone.
    return QApplication::exec();
}

bool on_close_request(App& app) {
    // The exit confirmation asks first; only its buttons end the program.
    close_program(app);
    return false;
}

} // namespace pellomar
