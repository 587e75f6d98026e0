// The session table's data: reading log files into table entries, ordering them newest
// first and keeping the best MAX_TABLE_ROWS. No widget here.
#pragma once

#include "statistics.h"

#include <QString>
#include <vector>

namespace pellomar {

class LogCache;

inline constexpr int MAX_TABLE_ROWS = 500;

struct TableEntry {
    QString log_name;
    QString start;
    QString stop;
    QString duration;

    friend bool operator==(const TableEntry&, const TableEntry&) = default;
};

// The table of all logs, the total of all logs and the counts from one reading of each log,
// which also refreshes the cache. Throws when the folder cannot be listed.
struct FolderReading {
    std::vector<TableEntry> entries;
    qint64 total = 0;
    LogCounts counts;
    // The logs that have conflict copies beside them, with their copies.
    std::vector<LogVersions> with_copies;
};
FolderReading read_log_folder(const QString& log_folder, LogCache& cache);

// The table of all logs alone, by the same rows as that reading without the figures: every
// log of the folder, ordered, cut to MAX_TABLE_ROWS; unreadable files are passed over. What a
// blank entry text loads. Throws when the folder cannot be listed.
std::vector<TableEntry> load_all_log_entries(const QString& log_folder);

// load_table's data for the text of the entry: trimmed (trailing dots kept); empty gives all
// logs; a refused name or a missing file gives none. Throws when the named file cannot be read.
std::vector<TableEntry> load_table_entries(const QString& log_folder, const QString& entry_text);

} // namespace pellomar
