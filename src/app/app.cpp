#include "app/app.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "app/look.h"
#include "app/main_window.h"
#include "app/termination.h"
#include "app/wiring.h"
#include "logstore/session_table.h"
#include "logstore/statistics.h"
#include "logstore/statistics_labels.h"
#include "session/session_controller.h"

#include <QApplication>

namespace pellomar {

namespace {

void use_storage_locations(App& app, const StorageLocations& locations) {
    app.BASE_FOLDER = locations.BASE_FOLDER;
    app.LOG_FOLDER = locations.LOG_FOLDER;
    app.APPDATA_FOLDER = locations.APPDATA_FOLDER;
    app.AUTOSAVE_FILE = locations.AUTOSAVE_FILE;
    app.CONFIG_FILE = locations.CONFIG_FILE;
}

} // namespace

std::unique_ptr<App> start_up(Seams seams, const StorageLocations& locations) {
    // 1. The storage locations and their folders.
    create_folders(locations);
    // 2. The initial state: no session, no pending restore, no compact view.
    auto app = std::make_unique<App>(std::move(seams));
    use_storage_locations(*app, locations);
    // 3, 4. The main window, its menu bar and controls, the close request.
    set_application_look();
    build_main_window(*app);
    connect_handlers(*app);
    // 5. The clock.
    update_clock(*app);
    // 6, 7. The table, the total of all logs and the counts. A log folder that cannot be read
    // leaves the table empty and the counts at 0, and the program starts all the same.
    run_guarded(*app, [&] { load_all_logs(*app); });
    run_guarded(*app, [&] {
        show_total(*app, calculate_total_all_logs(app->LOG_FOLDER));
        update_statistics(*app);
    });
    // 8. The timer tick.
    update_timer(*app);
    // 9. The autosave tick starts here: autosave_session(*app).
    app->window->show();
    // 10. Here check_autosave(*app) opens the recovery window over the main window.
    return app;
}

int run(Seams seams) {
    const std::optional<StorageLocations> locations = storage_locations_from_environment();
    if (!locations) {
        seams.desktop.show_error(nullptr, QStringLiteral("Pellomar"),
                                 QStringLiteral("Pellomar cannot start: the environment "
                                                "variable APPDATA is not set, so there is no "
                                                "folder for its files."));
        return 1;
    }
    const std::unique_ptr<App> app = start_up(std::move(seams), *locations);
    end_on_termination_signal(*app);
    // 11. The event loop, until the main window is gone.
    return QApplication::exec();
}

bool on_close_request(App& app) {
    // The exit confirmation takes this over: it asks first, and only its buttons end the
    // program. Until then a close request simply closes.
    Q_UNUSED(app);
    return true;
}

} // namespace pellomar
