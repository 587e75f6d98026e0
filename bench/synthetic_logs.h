// A generated log folder shaped like years of use: many logs, sessions in time order within
// each log and interleaved across logs, with recovered sessions, notes typed by hand, malformed
// lines and day-long durations.
#pragma once

#include <QString>

namespace pellomar::bench {

struct FolderShape {
    int logs;
    int sessions_per_log;
};

// Writes the folder (created if missing) and returns the number of session lines written.
long long write_synthetic_folder(const QString& folder, FolderShape shape, unsigned seed);

// One session line as the program writes it, for the append.
QString sample_session_line();

} // namespace pellomar::bench
