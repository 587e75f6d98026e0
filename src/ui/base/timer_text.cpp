#include "timer_text.h"

#include "app_state.h"
#include "log_file.h"

namespace pellomar {

QString elapsed_text(const App& app) {
    return QStringLiteral("⏱ ") +
           format_time(app.seams.clock.now_seconds() - *app.session.start_time);
}

QString total_text(qint64 seconds) {
    return QStringLiteral("TOTAL: ") + format_total(seconds);
}

} // namespace pellomar
