// Totals and counts on the main window's labels, read from the log files through the cache.
#pragma once

#include "statistics.h"

#include <QtGlobal>

namespace pellomar {

struct App;

// "TOTAL: " and the duration text on total_label.
void show_total(App& app, qint64 seconds);

// "TOTAL LOGS: {n}" and "TOTAL SESSIONS: {n}". When the folder cannot be read this throws
// and both labels keep their texts.
void update_statistics(App& app);

// The same from counts already read.
void show_statistics(App& app, const LogCounts& counts);

} // namespace pellomar
