// The logs of a folder and the two counts behind update_statistics. The totals and counts
// themselves are read through the cache (log_cache.h), which reads a log only when it changed.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pellomar {

// Absolute paths of the logs in the folder: regular files (or links to them) whose names end
// with ".txt" (is_log_file_name), each as the listing spells it; folders and leftover temporary
// files are never logs.
// Throws LogStoreError when the folder cannot be listed.
QStringList list_log_files(const QString& log_folder);

// A log that a reading of its folder listed but could not read, with the system's reason.
struct UnreadLog {
    QString name; // the file name without ".txt"
    QString reason;

    friend bool operator==(const UnreadLog&, const UnreadLog&) = default;
};

struct LogCounts {
    qint64 total_logs = 0;     // every log listed, read or not
    qint64 total_sessions = 0; // of the logs read
    // The logs listed but not read, in listing order: total_sessions and a total of all logs
    // lack their figures.
    std::vector<UnreadLog> unread;
};

} // namespace pellomar
