// The logs of a folder and the two counts behind update_statistics. The totals and counts
// themselves are read through the cache (log_cache.h), which reads a log only when it changed.
#pragma once

#include "conflict_copies.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace pellomar {

// The logs of the folder, each with its conflict copies (conflict_copies.h): regular files (or
// links to them) whose names end with ".txt" (is_log_file_name), as absolute paths the listing
// spells; folders and leftover temporary files are never logs. Every reader of a folder's logs
// lists them here, so a copy is never counted as a log of its own.
// Throws LogStoreError when the folder cannot be listed.
std::vector<LogVersions> list_logs(const QString& log_folder);

// The log at path with the copies of it in its folder; without copies when it is one itself
// or the folder cannot be listed.
LogVersions log_versions_of(const QString& path);

// The paths of list_logs' logs, without their copies.
QStringList list_log_files(const QString& log_folder);

// Every file of the folder that list_logs looks at, copies too, before they are told apart.
QStringList list_log_and_copy_files(const QString& log_folder);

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
