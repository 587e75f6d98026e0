// The three numbers one log adds to the totals and counts, taken in one scan of its bytes
// instead of one scan each, and added up exactly as the single-purpose scans add theirs.
#pragma once

#include "byte_text.h"
#include "vector_scan.h"

#include <QByteArrayView>
#include <limits>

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

// One line [p, stop) of a block ending at end, by the rules.
void add_line(BlockFigures& figures, const char* p, const char* stop, const char* end);

// A threshold no stop reaches: with it the fast pass takes every line it can.
inline constexpr qint64 NO_TABLE = std::numeric_limits<qint64>::max();

// The figures of one block; each line whose stop may still make the table's cut is handed to
// offer. threshold() is the table's bar for the stops at that moment.
template <class Threshold, class Offer>
void scan_block(QByteArrayView block, BlockFigures& figures, Threshold&& threshold, Offer&& offer) {
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        p = log_bytes::sum_plain_stops_below(p, end, threshold(), figures.clocks, figures.sessions);
        if (p == end)
            break;
        const char* const stop = log_bytes::line_end(p, end);
        add_line(figures, p, stop, end);
        offer(QByteArrayView(p, stop));
        p = log_bytes::after_line_end(stop, end);
    }
}

inline void scan_figures(QByteArrayView block, BlockFigures& figures) {
    scan_block(
        block, figures, [] { return NO_TABLE; }, [](QByteArrayView) {});
}

// The figures of bytes held whole in memory, as a reading of a file of those bytes gives them.
LogFigures figures_of(QByteArrayView bytes);

} // namespace pellomar
