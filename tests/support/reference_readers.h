// Reference readers of the logs, written plainly and apart from the scans: every line read by
// the one reader of a session line, no fast kernel, no cache, so that tests and fuzz targets
// can hold the program's fast paths and its cache against them.
#pragma once

#include "log_scan.h"
#include "statistics.h"

#include <QString>
#include <vector>

namespace pellomar::test {

// Every readable session line of one file, in file order, under the given log name.
// Throws LogStoreError when the file cannot be read.
std::vector<TableEntry> read_log_entries(const QString& path, const QString& log_name);

// Newest stop first; ties by log name, start, duration, each descending by code point.
void order_entries(std::vector<TableEntry>& entries);

// The table of all logs: every readable log's entries, ordered, cut to MAX_TABLE_ROWS.
// Throws LogStoreError when the folder cannot be listed.
std::vector<TableEntry> plain_table(const QString& log_folder);

// The total of one log, line by line; 0 when the file does not exist.
// Throws LogStoreError when it exists but cannot be read.
qint64 plain_total(const QString& path);

// The total of all logs and the counts, log by log and line by line; an unreadable log is
// passed over. Throw LogStoreError when the folder cannot be listed.
qint64 plain_total_all_logs(const QString& log_folder);
LogCounts plain_counts(const QString& log_folder);

// The rewrite of a log without a line added, as one atomic save. Throws LogStoreError, also
// when the file does not exist.
void write_total_to_file(const QString& path);

// True when the file holds this exact line (ignoring surrounding blanks and line ends).
// Throws LogStoreError when the file exists but cannot be read; false when it does not exist.
bool log_contains_line(const QString& path, const QString& line);

} // namespace pellomar::test
