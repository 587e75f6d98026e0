// Totals and counts over the whole log folder, read afresh on every call (no cache).
#pragma once

#include <QString>
#include <QStringList>

namespace pellomar {

// Absolute paths of the logs in the folder: regular files (or links to them) whose names end
// with ".txt" (is_log_file_name), each as the listing spells it; folders and leftover temporary
// files are never logs.
// Throws LogStoreError when the folder cannot be listed.
QStringList list_log_files(const QString& log_folder);

// Sum over every log; unreadable files are passed over. Throws when the folder cannot be listed.
qint64 calculate_total_all_logs(const QString& log_folder);

struct LogCounts {
    qint64 total_logs = 0;
    qint64 total_sessions = 0;
};

// The two numbers behind update_statistics. Throws when the folder cannot be listed.
LogCounts count_logs_and_sessions(const QString& log_folder);

} // namespace pellomar
