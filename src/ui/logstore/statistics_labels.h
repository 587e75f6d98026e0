// Totals and counts on the main window's labels, computed afresh from the log files.
#pragma once

#include <QtGlobal>

namespace pellomar {

struct App;

// "TOTAL: " and the duration text on total_label.
void show_total(App& app, qint64 seconds);

// "TOTAL LOGS: {n}" and "TOTAL SESSIONS: {n}". When the folder cannot be read this throws
// and both labels keep their texts.
void update_statistics(App& app);

} // namespace pellomar
