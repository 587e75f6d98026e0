// Totals and counts on the main window's labels, read from the log files through the cache.
#pragma once

#include "log_cache.h"
#include "statistics.h"

#include <QtGlobal>

namespace pellomar {

struct App;

// "TOTAL: " and the duration text on total_label.
void show_total(App& app, qint64 seconds);

// "TOTAL LOGS: {n}" and "TOTAL SESSIONS: {n}". When the folder cannot be read this throws
// and both labels keep their texts. A log the program has just written counts with the figures
// of what it wrote, instead of being read back.
void update_statistics(App& app, const LogCache::Written* written = nullptr);

// The same from counts already read.
void show_statistics(App& app, const LogCounts& counts);

} // namespace pellomar
