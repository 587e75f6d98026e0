/*
 * Derives the program's folders and files from the home, Documents and application data paths, and
 * creates the two folders. storage_locations_from_environment gathers the inputs and passes them
 * to storage_locations, which still reads the disk: base_folder lists logs to choose between two
 * candidates. Nothing is cached, so a later call can choose differently once logs appear or
 * vanish.
 */
#include "storage.h"

#include "log_store_error.h"
#include "platform.h"
#include "statistics.h"

#include <QDir>
#include <QStandardPaths>

namespace pellomar {

namespace {

const QString PELLOMAR = QStringLiteral("Pellomar");
const QString LOGS = QStringLiteral("Pellomar_Logs");

// A log folder that is missing or cannot be listed counts as empty here, so a LogStoreError from
// the listing does not stop the choice of folder.
bool holds_logs(const QString& base_folder) {
    try {
        return !list_log_files(QDir(base_folder).filePath(LOGS)).isEmpty();
    } catch (const LogStoreError&) {
        return false;
    }
}

QString base_folder(const QString& home, const QString& documents) {
    QString old_place = QDir::cleanPath(QDir(home).filePath(QStringLiteral("Documents/Pellomar")));
    if (documents.isEmpty())
        return old_place;
    QString new_place = QDir::cleanPath(QDir(documents).filePath(PELLOMAR));
    // The old place wins only when it alone has logs; with logs in both or in neither, the new one
    // is used. With home /home/a and documents /home/a/Documents, both cleaned paths are
    // /home/a/Documents/Pellomar, and no folder is listed.
    if (new_place != old_place && holds_logs(old_place) && !holds_logs(new_place))
        return old_place;
    return new_place;
}

} // namespace

std::optional<StorageLocations> storage_locations(const QString& home, const QString& documents,
                                                  const QString& appdata,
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
    locations.BASE_FOLDER = base_folder(home, documents);
    locations.LOG_FOLDER = QDir(locations.BASE_FOLDER).filePath(LOGS);
    locations.APPDATA_FOLDER = QDir::cleanPath(QDir(appdata_root).filePath(PELLOMAR));
    locations.AUTOSAVE_FILE =
        QDir(locations.APPDATA_FOLDER).filePath(QStringLiteral("autosave.txt"));
    locations.CONFIG_FILE = QDir(locations.APPDATA_FOLDER).filePath(QStringLiteral("config.txt"));
    return locations;
}

std::optional<StorageLocations> storage_locations_from_environment() {
    // On Windows the known folder (FOLDERID_Documents), elsewhere the XDG user folders.
    return storage_locations(
        QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        qEnvironmentVariable("APPDATA"), qEnvironmentVariable("XDG_CONFIG_HOME"), ON_WINDOWS);
}

void create_folders(const StorageLocations& locations) {
    QDir().mkpath(locations.LOG_FOLDER);
    QDir().mkpath(locations.APPDATA_FOLDER);
}

} // namespace pellomar
