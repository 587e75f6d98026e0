/*
 * Folds each block's seconds and session count into a log's figures, for bytes read in blocks or
 * held whole.
 */
#include "log_figures.h"

#include "byte_text.h"
#include "duration_text.h"
#include "figure_scan.h"
#include "session_line.h"
#include "vector_scan.h"

namespace pellomar {

using log_bytes::add_clamped;

void add_block(LogFigures& log, const BlockFigures& block) {
    // The block's two parts are joined before the log's sum: near the limit, max + (5 - 5) stays
    // max, but (max + 5) - 5 clamps to max - 5.
    log.total_all = add_clamped(log.total_all, add_clamped(block.clocks, block.all_others));
    log.total_own = add_clamped(log.total_own, add_clamped(block.clocks, block.own_others));
    log.sessions += block.sessions;
}

void add_other_line(BlockFigures& figures, QByteArrayView line) {
    const std::optional<SessionSeconds> session = read_session_seconds(line);
    // Not a session line: count and sums stay as they are.
    if (!session)
        return;
    ++figures.sessions;
    figures.all_others = add_clamped(figures.all_others, session->all_seconds);
    figures.own_others = add_clamped(figures.own_others, session->own_seconds);
}

LogFigures figures_of(QByteArrayView bytes) {
    LogFigures figures;
    BlockFigures of_bytes;
    scan_figures(bytes, of_bytes);
    add_block(figures, of_bytes);
    return figures;
}

} // namespace pellomar
