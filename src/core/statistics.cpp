#include "statistics.h"

#include "folder_entries.h"
#include "log_file.h"
#include "log_store_error.h"
#include "platform.h"

#include <QDir>
#include <QFileInfo>

namespace pellomar {

namespace {

// The folder, not one of its logs: every count and the table are read from it.
const QString CANNOT_LIST = QStringLiteral("Cannot read log folder: ");

} // namespace

QStringList list_log_and_copy_files(const QString& log_folder) {
    const QFileInfo folder(log_folder);
    if (folder.exists() && !folder.isDir())
        throw LogStoreError(QStringLiteral("Log folder %1 is not a folder")
                                .arg(QDir::toNativeSeparators(log_folder)));
    const QDir dir(log_folder);
    if (!dir.exists())
        throw LogStoreError(CANNOT_LIST + QStringLiteral("No such file or directory"));
    if (!dir.isReadable())
        throw LogStoreError(CANNOT_LIST + QStringLiteral("Permission denied"));
    // Regular files and links to them; folders, broken links, pipes and devices stay out, and
    // so do the save's temporary files, whose names never end with ".txt". The listing reports
    // its own failures: a folder that cannot be read is a failure, never an empty folder.
    const QString base =
        log_folder.endsWith(QLatin1Char('/')) ? log_folder : log_folder + QLatin1Char('/');
    QStringList names;
    QString reason;
    if (!regular_file_names(
            log_folder, [](const QString& name) { return is_log_file_name(name); }, names, reason))
        throw LogStoreError(CANNOT_LIST + reason);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(base + name);
    return paths;
}

std::vector<LogVersions> list_logs(const QString& log_folder) {
    return group_conflict_copies(list_log_and_copy_files(log_folder));
}

LogVersions log_versions_of(const QString& path) {
    const QFileInfo info(path);
    try {
        for (LogVersions& log : list_logs(info.absolutePath())) {
            if (QFileInfo(log.path).fileName().compare(info.fileName(), FILE_NAME_CASE) == 0)
                return std::move(log);
        }
    } catch (const LogStoreError&) {
    }
    return {path, {}};
}

QStringList list_log_files(const QString& log_folder) {
    QStringList paths;
    for (const LogVersions& log : list_logs(log_folder))
        paths << log.path;
    return paths;
}

} // namespace pellomar
