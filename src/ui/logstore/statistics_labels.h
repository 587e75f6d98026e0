// Totals and counts on the main window's labels, read from the log files through the cache.
#pragma once

#include "log_cache.h"
#include "statistics.h"

#include <QtGlobal>
#include <functional>

namespace pellomar {

struct App;

// What total_label shows for a total that lacks a log: before any reading of the folder has
// succeeded, while the total of all logs lacks one that could not be read, and for the total of
// a log that could not be read.
inline const QString UNKNOWN_TOTAL = QStringLiteral("TOTAL: --");

// "TOTAL: " and the duration text on total_label.
void show_total(App& app, qint64 seconds);

// The total of all logs from a reading of the folder: UNKNOWN_TOTAL while it lacks a log.
void show_total_of_all_logs(App& app, qint64 seconds, const LogCounts& counts);

// UNKNOWN_TOTAL for the total of one log that could not be read.
void show_unknown_total(App& app);

// Whether total_label shows the total of all logs as unknown, so that the first reading of the
// folder that has it may give it.
bool total_of_all_logs_unknown(const App& app);

// "TOTAL LOGS: {n}" and "TOTAL SESSIONS: {n}". When the folder cannot be read this throws
// and both labels keep their texts. A log the program has just written counts with the figures
// of what it wrote, instead of being read back.
void update_statistics(App& app, const LogCache::Written* written = nullptr);

// A reading of the whole log folder by read, which gives the reading's counts. Its failure is
// noted on the status line until a later reading succeeds, and thrown on: what the labels and
// the table show stays. A reading that succeeds notes the logs it could not read, and only
// those, as unread.
void read_whole_folder(App& app, const std::function<LogCounts()>& read);

// "--" for the total of all logs and both counts: no reading of the folder has succeeded yet,
// and a figure never read is no zero.
void show_unknown_figures(App& app);

// The same from counts already read; the sessions of a log that could not be read are not
// known, so neither is their count ("TOTAL SESSIONS: --"). Every log listed counts as a log.
void show_statistics(App& app, const LogCounts& counts);

} // namespace pellomar
