// Totals and counts on the main window's labels, read from the log files through the cache.
#pragma once

#include "log_cache.h"
#include "statistics.h"

#include <QtGlobal>
#include <functional>

namespace pellomar {

struct App;

// What total_label shows before any reading of the folder has succeeded.
inline const QString UNKNOWN_TOTAL = QStringLiteral("TOTAL: --");

// "TOTAL: " and the duration text on total_label.
void show_total(App& app, qint64 seconds);

// "TOTAL LOGS: {n}" and "TOTAL SESSIONS: {n}". When the folder cannot be read this throws
// and both labels keep their texts. A log the program has just written counts with the figures
// of what it wrote, instead of being read back.
void update_statistics(App& app, const LogCache::Written* written = nullptr);

// A reading of the whole log folder by read. Its failure is noted on the status line until a
// later reading succeeds, and thrown on: what the labels and the table show stays.
void read_whole_folder(App& app, const std::function<void()>& read);

// "--" for the total of all logs and both counts: no reading of the folder has succeeded yet,
// and a figure never read is no zero.
void show_unknown_figures(App& app);

// The same from counts already read.
void show_statistics(App& app, const LogCounts& counts);

} // namespace pellomar
