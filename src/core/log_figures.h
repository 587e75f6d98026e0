// The three numbers one log adds to the totals and counts, taken in one scan of its bytes
// instead of one scan each, and added up exactly as the single-purpose scans add theirs.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace pellomar {

struct LogFigures {
    qint64 total_all = 0; // read after "TIME:", as the total of all logs reads a line
    qint64 total_own = 0; // read after "TIME: ", as calculate_total reads it
    qint64 sessions = 0;

    friend bool operator==(const LogFigures&, const LogFigures&) = default;
};

// One block's share. The clocks of the lines in the program's layout and the other lines are
// kept apart as the single-purpose scans keep them, so that sums clamped at the ends of the
// range come out the same.
struct BlockFigures {
    qint64 clocks = 0;
    qint64 own_others = 0;
    qint64 all_others = 0;
    qint64 sessions = 0;
};

void add_block(LogFigures& log, const BlockFigures& block);

// A line the fast pass did not take, by the one reader of a session line.
void add_other_line(BlockFigures& figures, QByteArrayView line);

// The figures of bytes held whole in memory, as a reading of a file of those bytes gives them.
LogFigures figures_of(QByteArrayView bytes);

} // namespace pellomar
