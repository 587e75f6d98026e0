// The figures of a block through the scan kernels: the fast pass over lines in the program's
// layout, the general reading of each other line. Apart from log_figures.h, so that a change to
// the kernels rebuilds only the scans.
#pragma once

#include "byte_text.h"
#include "log_figures.h"
#include "vector_scan.h"

#include <QByteArrayView>
#include <limits>

namespace pellomar {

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

// The figures alone: no table to offer lines to, so the whole block goes through one pass.
inline void scan_figures(QByteArrayView block, BlockFigures& figures) {
    log_bytes::sum_plain_sessions(
        block.data(), block.data() + block.size(), figures.clocks, figures.sessions,
        [](void* context, const char* p, const char* stop) {
            add_other_line(*static_cast<BlockFigures*>(context), QByteArrayView(p, stop));
        },
        &figures);
}

} // namespace pellomar
