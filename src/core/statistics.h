// The logs of a folder and the two counts behind update_statistics. The totals and counts
// themselves are read through the cache (log_cache.h), which reads a log only when it changed.
#pragma once

#include <QString>
#include <QStringList>

namespace pellomar {

// Absolute paths of the logs in the folder: regular files (or links to them) whose names end
// with ".txt" (is_log_file_name), each as the listing spells it; folders and leftover temporary
// files are never logs.
// Throws LogStoreError when the folder cannot be listed.
QStringList list_log_files(const QString& log_folder);

struct LogCounts {
    qint64 total_logs = 0;
    qint64 total_sessions = 0;
};

} // namespace pellomar
