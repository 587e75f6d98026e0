/*
 * Turns figures from the log files into label texts. Whole-folder reads run as a callback inside
 * read_whole_folder, which reports the outcome to the status line; the count labels change only
 * after it returns.
 */
#include "statistics_labels.h"

#include "app_state.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "statistics.h"
#include "status_line.h"
#include "timer_text.h"

#include <QLabel>

namespace pellomar {

void show_total(App& app, qint64 seconds) {
    app.widgets.total_label->setText(total_text(seconds));
}

void update_statistics(App& app, const LogCache::Written* written) {
    LogCounts counts;
    read_whole_folder(app, [&] {
        counts = count_logs_and_sessions(app.storage.LOG_FOLDER, *app.log_cache, written);
    });
    show_statistics(app, counts);
}

void read_whole_folder(App& app, const std::function<void()>& read) {
    try {
        read();
    } catch (const LogStoreError& error) {
        note_log_folder_unread(app, error.reason());
        // Rethrown as the same exception, so update_statistics skips its labels and a caller's
        // LogStoreError handler still gets the reason.
        throw;
    }
    note_log_folder_read(app);
}

void show_unknown_figures(App& app) {
    // load_all_logs compares the label with this exact text to decide whether to fill in the
    // total.
    app.widgets.total_label->setText(UNKNOWN_TOTAL);
    app.widgets.total_logs_label->setText(QStringLiteral("TOTAL LOGS: --"));
    app.widgets.total_sessions_label->setText(QStringLiteral("TOTAL SESSIONS: --"));
}

void show_statistics(App& app, const LogCounts& counts) {
    app.widgets.total_logs_label->setText(QStringLiteral("TOTAL LOGS: %1").arg(counts.total_logs));
    app.widgets.total_sessions_label->setText(
        QStringLiteral("TOTAL SESSIONS: %1").arg(counts.total_sessions));
}

} // namespace pellomar
