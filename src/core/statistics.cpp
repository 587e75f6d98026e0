#include "statistics.h"

#include "block_reader.h"
#include "byte_text.h"
#include "duration_text.h"
#include "folder_entries.h"
#include "log_file.h"
#include "log_store_error.h"
#include "vector_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

qint64 calculate_total_all_logs(const QString& log_folder) {
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    qint64 total = 0;
    for (const QString& path : list_log_files(log_folder)) {
        // A log that cannot be read is passed over whole, never half counted.
        qint64 log_total = 0;
        try {
            reader.open(path);
            QByteArrayView block;
            while (reader.next(block))
                log_total =
                    log_bytes::add_clamped(log_total, log_bytes::sum_durations(block, "TIME:"));
        } catch (const LogStoreError&) {
            continue;
        }
        total = log_bytes::add_clamped(total, log_total);
    }
    return total;
}

LogCounts count_logs_and_sessions(const QString& log_folder) {
    const QStringList paths = list_log_files(log_folder);
    LogCounts counts;
    counts.total_logs = paths.size();
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    for (const QString& path : paths) {
        qint64 sessions = 0;
        try {
            reader.open(path);
            QByteArrayView block;
            while (reader.next(block))
                sessions += log_bytes::count_session_lines(block);
        } catch (const LogStoreError&) {
            continue;
        }
        counts.total_sessions += sessions;
    }
    return counts;
}

} // namespace pellomar
