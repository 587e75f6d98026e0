/*
 * Puts "TOTAL: " before a number of seconds formatted by format_total.
 */
#include "timer_text.h"

#include "log_file.h"

namespace pellomar {

QString total_text(qint64 seconds) {
    return QStringLiteral("TOTAL: ") + format_total(seconds);
}

} // namespace pellomar
