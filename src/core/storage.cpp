#include "storage.h"

#include <QDir>

namespace pellomar {

std::optional<StorageLocations> storage_locations(const QString& home, const QString& appdata,
                                                  const QString& xdg_config_home, bool windows) {
    QString appdata_root = appdata;
    if (appdata_root.isEmpty()) {
        if (windows)
            return std::nullopt;
        // The XDG rules ignore a relative XDG_CONFIG_HOME.
        appdata_root = QDir::isAbsolutePath(xdg_config_home)
                           ? xdg_config_home
                           : QDir(home).filePath(QStringLiteral(".config"));
    }
    StorageLocations locations;
    locations.BASE_FOLDER =
        QDir::cleanPath(QDir(home).filePath(QStringLiteral("Documents/Pellomar")));
    locations.LOG_FOLDER = QDir(locations.BASE_FOLDER).filePath(QStringLiteral("Pellomar_Logs"));
    locations.APPDATA_FOLDER =
        QDir::cleanPath(QDir(appdata_root).filePath(QStringLiteral("Pellomar")));
    locations.AUTOSAVE_FILE =
        QDir(locations.APPDATA_FOLDER).filePath(QStringLiteral("autosave.txt"));
    locations.CONFIG_FILE = QDir(locations.APPDATA_FOLDER).filePath(QStringLiteral("config.txt"));
    return locations;
}

std::optional<StorageLocations> storage_locations_from_environment() {
#ifdef Q_OS_WIN
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    return storage_locations(QDir::homePath(), qEnvironmentVariable("APPDATA"),
                             qEnvironmentVariable("XDG_CONFIG_HOME"), windows);
}

void create_folders(const StorageLocations& locations) {
    QDir().mkpath(locations.LOG_FOLDER);
    QDir().mkpath(locations.APPDATA_FOLDER);
}

} // namespace pellomar
