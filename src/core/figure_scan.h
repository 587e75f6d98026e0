// The figures of a block through the scan kernels: the fast pass over lines in the program's
// layout, the general reading of each other line. Apart from log_figures.h, so that a change to
// the kernels rebuilds only the scans.
#pragma once

#include "byte_text.h"
#include "log_figures.h"
#include "vector_scan.h"

#include <QByteArrayView>

namespace pellomar {

// The figures of a block in one pass; a table wanting the same block takes its own pass.
inline void scan_figures(QByteArrayView block, BlockFigures& figures) {
    log_bytes::sum_plain_sessions(
        block.data(), block.data() + block.size(), figures.clocks, figures.sessions,
        [](void* context, const char* p, const char* stop) {
            add_other_line(*static_cast<BlockFigures*>(context), QByteArrayView(p, stop));
        },
        &figures);
}

} // namespace pellomar
