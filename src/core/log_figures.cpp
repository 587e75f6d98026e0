#include "log_figures.h"

#include "byte_text.h"
#include "duration_text.h"
#include "vector_scan.h"

namespace pellomar {

using log_bytes::add_clamped;

void add_block(LogFigures& log, const BlockFigures& block) {
    log.total_all = add_clamped(log.total_all, add_clamped(block.clocks, block.all_others));
    log.total_own = add_clamped(log.total_own, add_clamped(block.clocks, block.own_others));
    log.sessions += block.sessions;
}

void add_line(BlockFigures& figures, const char* p, const char* stop, const char* end) {
    // The same split as the single-purpose scans: a line in the program's layout with 64 bytes
    // left in the block counts as a clock, any other by the general rule.
    if (qint64 seconds = 0; end - p >= 64 && log_bytes::plain_line(p, end, seconds)) {
        figures.clocks += seconds;
        ++figures.sessions;
        return;
    }
    const char* const hit = log_bytes::find_marker(p, stop, "TIME:");
    if (!hit)
        return;
    ++figures.sessions;
    const qint64 all = log_bytes::field_duration(hit + 5, stop);
    figures.all_others = add_clamped(figures.all_others, all);
    // Reading skips the blanks in front of a duration, so when the first "TIME:" has its blank
    // both totals read the same text.
    const qint64 own =
        hit + 5 < stop && hit[5] == ' ' ? all : log_bytes::line_duration(hit + 5, stop, "TIME: ");
    figures.own_others = add_clamped(figures.own_others, own);
}

} // namespace pellomar
