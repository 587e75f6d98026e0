// The conflict copies a sync tool left in the log folder, on screen: the status line's notice
// of a log that has them, and its MERGE, by a click on the notice or from the table menu.
#pragma once

#include "conflict_copies.h"

#include <vector>

namespace pellomar {

struct App;

// From each reading of the whole folder: the first log with copies is named on the status line
// ("⚠️ {log} has {n} conflict copies from a sync: 🔗 MERGE"); else the first log that lacks
// sessions this computer saved ("⚠️ {n} session(s) saved here are no longer in {log}:
// ↩️ RESTORE"); neither takes the notice away.
void note_conflict_copies(App& app, const std::vector<LogVersions>& with_copies);

// A click on the notice merges its log's copies, or puts the sessions back; the table menu
// offers "🔗 MERGE CONFLICT COPIES" for a row whose log has copies.
void bind_conflict_merge(App& app);

} // namespace pellomar
