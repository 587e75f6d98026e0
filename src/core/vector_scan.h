// The scan kernels: vector passes over the lines in the program's own layout, one
// implementation per instruction set.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <vector>

namespace pellomar::log_bytes {

// A line that a pass hands on for the general reading: [begin, stop), stop at its line end.
using OtherLine = void (*)(void* context, const char* begin, const char* stop);

// A run of sessions that all count whole on one day (a Julian day).
struct OneDayLines {
    qint64 day = 0;
    qint64 sessions = 0;
    qint64 seconds = 0;
};

// One implementation of the vector kernels below, for one instruction set.
struct ScanKernels {
    const char* name;
    const char* (*skip_plain)(const char* p, const char* end, qint64 threshold);
    void (*sum_sessions)(const char* p, const char* end, qint64& clocks, qint64& sessions,
                         OtherLine other, void* context);
    const char* (*one_day_lines)(const char* p, const char* end, OneDayLines& run);
};

// The implementations this processor can run, best first; the scans use the first. Listed so
// that each can be checked against the general reading.
std::vector<ScanKernels> available_scan_kernels();

// The vector kernels' pass over lines in the program's own layout (line_layout.h) whose stop
// orders below threshold. It returns the first line that needs the general reading
// (read_session_line), or where fewer than 64 bytes are left.
const char* skip_plain_stops_below(const char* p, const char* end, qint64 threshold);

// The figures' pass over a block of whole lines, without a table: each line in that layout
// adds its clock to clocks and one to sessions; every other line, and every line with fewer
// than 64 bytes left, is handed to other, in file order, but for lines it can tell hold no
// "TIME:" (no session to any reader). One call for the whole block.
void sum_plain_sessions(const char* p, const char* end, qint64& clocks, qint64& sessions,
                        OtherLine other, void* context);

// The report's pass: from p, the lines in that layout whose start and stop dates are both the
// first line's start date, a real day, with both times of day in range: the sessions that
// read_plain_days reads as staying within their start's day. Returns the first other line, or where
// fewer than 64 bytes are left; p itself, with no sessions in run, when the line at p is no such
// line.
const char* sum_one_day_lines(const char* p, const char* end, OneDayLines& run);

} // namespace pellomar::log_bytes
