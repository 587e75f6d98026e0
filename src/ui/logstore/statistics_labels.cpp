#include "statistics_labels.h"

#include "app_state.h"
#include "log_cache.h"
#include "log_file.h"
#include "statistics.h"
#include "timer_text.h"

#include <QLabel>

namespace pellomar {

void show_total(App& app, qint64 seconds) {
    app.widgets.total_label->setText(total_text(seconds));
}

void update_statistics(App& app) {
    show_statistics(app, count_logs_and_sessions(app.storage.LOG_FOLDER, app.log_cache));
}

void show_statistics(App& app, const LogCounts& counts) {
    app.widgets.total_logs_label->setText(QStringLiteral("TOTAL LOGS: %1").arg(counts.total_logs));
    app.widgets.total_sessions_label->setText(
        QStringLiteral("TOTAL SESSIONS: %1").arg(counts.total_sessions));
}

} // namespace pellomar
