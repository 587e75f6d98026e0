#include "statistics.h"

#include "file_name_text.h"
#include "log_file.h"
#include "log_store_error.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace pellomar {

namespace {

// The folder, not one of its logs: every count and the table are read from it.
const QString CANNOT_LIST = QStringLiteral("Cannot read log folder: ");

} // namespace

QStringList list_log_files(const QString& log_folder) {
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
    QStringList paths;
    std::error_code error;
    std::filesystem::directory_iterator it(log_folder.toStdU16String(), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::optional<QString> text = file_name_from_native(it->path().filename().native());
        if (!text)
            continue;
        const QString& name = *text;
        std::error_code type_error;
        if (is_log_file_name(name) && it->is_regular_file(type_error))
            paths.append(base + name);
    }
    if (error)
        throw LogStoreError(CANNOT_LIST + QString::fromStdString(error.message()));
    return paths;
}

} // namespace pellomar
