// Where Pellomar keeps its files. Fixed locations, no settings: the logs under the user's
// Documents, the autosave and last-name files in the per-user application data folder.
#pragma once

#include <QString>
#include <optional>

namespace pellomar {

struct StorageLocations {
    QString BASE_FOLDER;
    QString LOG_FOLDER;
    QString APPDATA_FOLDER;
    QString AUTOSAVE_FILE;
    QString CONFIG_FILE;
};

// BASE_FOLDER is "Pellomar" in `documents`, the user's Documents folder as the system names it
// (redirected, synced or in the desktop's language); home/Documents when that is empty. A
// Pellomar folder with logs at home/Documents is kept while the other holds none, so that a
// history is never split. APPDATA when set; elsewhere than on Windows the XDG config folder
// takes its place ($XDG_CONFIG_HOME when absolute, else ~/.config). nullopt on Windows without
// APPDATA.
std::optional<StorageLocations> storage_locations(const QString& home, const QString& documents,
                                                  const QString& appdata,
                                                  const QString& xdg_config_home, bool windows);

// The same, read from the system and the environment of this process.
std::optional<StorageLocations> storage_locations_from_environment();

// Creates LOG_FOLDER (with its parents) and APPDATA_FOLDER; existing folders are fine.
// A folder that cannot be made is left to the first read or write that needs it.
void create_folders(const StorageLocations& locations);

} // namespace pellomar
