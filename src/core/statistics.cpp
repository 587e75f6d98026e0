#include "statistics.h"

#include "log_bytes.h"
#include "log_store_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace pellomar {

QStringList list_log_files(const QString& log_folder) {
    const QDir dir(log_folder);
    if (!dir.exists())
        throw LogStoreError(QStringLiteral("No such file or directory"));
    if (!dir.isReadable())
        throw LogStoreError(QStringLiteral("Permission denied"));
    // QDir::Files keeps regular files and links to them; folders, broken links, pipes and
    // devices stay out. QSaveFile's leftovers ("name.txt.XXXXXX") fail the ending.
    QStringList paths;
    QDirIterator it(log_folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        // A link to a device passes QDir::Files; a device is never a log.
        if (it.fileName().endsWith(QLatin1String(".txt"), Qt::CaseSensitive) &&
            it.fileInfo().isFile())
            paths.append(it.filePath());
    }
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
