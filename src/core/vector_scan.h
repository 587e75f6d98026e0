// The scan kernels: vector passes over the lines in the program's own layout, one
// implementation per instruction set.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <vector>

namespace pellomar::log_bytes {

// One implementation of the vector kernels below, for one instruction set.
struct ScanKernels {
    const char* name;
    qint64 (*count)(const char* p, const char* end);
    const char* (*sum_plain)(const char* p, const char* end, qint64& clocks);
    const char* (*skip_plain)(const char* p, const char* end, qint64 threshold);
    const char* (*plain_line)(const char* p, const char* end, qint64& seconds);
    const char* (*sum_plain_below)(const char* p, const char* end, qint64 threshold, qint64& clocks,
                                   qint64& sessions);
};

// The implementations this processor can run, best first; the scans use the first. Listed so
// that each can be checked against the general reading.
std::vector<ScanKernels> available_scan_kernels();

// The vector kernels' pass over lines in the program's own layout (line_layout.h) whose stop
// orders below threshold. It returns the first line that needs the general reading
// (read_session_line), or where fewer than 64 bytes are left.
const char* skip_plain_stops_below(const char* p, const char* end, qint64 threshold);

// One line in that layout at p, with 64 bytes readable: its clock and the start of the next
// line, or nullptr. The passes take exactly the lines this takes.
const char* plain_line(const char* p, const char* end, qint64& seconds);

// The two passes as one, for a scan that wants the figures and the table together: lines in
// that layout whose stop orders below threshold add their clocks and count as sessions.
const char* sum_plain_stops_below(const char* p, const char* end, qint64 threshold, qint64& clocks,
                                  qint64& sessions);

} // namespace pellomar::log_bytes
