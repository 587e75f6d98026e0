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

struct LogCounts {
    qint64 total_logs = 0;
    qint64 total_sessions = 0;
};

} // namespace pellomar
