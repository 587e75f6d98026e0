/*
 * Log totals and folder counts become the texts of three labels here. One flag in app.table tells
 * an unknown total of all logs from that of a single log, since both look the same on screen.
 * Folder readings run through read_whole_folder, which notes the outcome first, so a throw reaches
 * the caller before update_statistics touches a label.
 */
#include "statistics_labels.h"

#include "app_state.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "statistics.h"
#include "status_line.h"
#include "table_state.h"
#include "timer_text.h"

#include <QLabel>

namespace pellomar {

void show_total(App& app, qint64 seconds) {
    app.widgets.total_label->setText(total_text(seconds));
    app.table->total_of_all_logs_unknown = false;
}

void show_total_of_all_logs(App& app, qint64 seconds, const LogCounts& counts) {
    if (counts.unread.empty()) {
        show_total(app, seconds);
        return;
    }
    app.widgets.total_label->setText(UNKNOWN_TOTAL);
    app.table->total_of_all_logs_unknown = true;
}

void show_unknown_total(App& app) {
    app.widgets.total_label->setText(UNKNOWN_TOTAL);
    // False although the text is the unknown one: it belongs to one log, so a later folder reading
    // must not take it for the total of all logs.
    app.table->total_of_all_logs_unknown = false;
}

bool total_of_all_logs_unknown(const App& app) {
    return app.table->total_of_all_logs_unknown;
}

void update_statistics(App& app, const LogCache::Written* written) {
    LogCounts counts;
    // The lambda also fills the outer counts, because read_whole_folder returns nothing.
    read_whole_folder(app, [&] {
        counts = count_logs_and_sessions(app.storage.LOG_FOLDER, *app.log_cache, written);
        return counts;
    });
    show_statistics(app, counts);
}

void read_whole_folder(App& app, const std::function<LogCounts()>& read) {
    LogCounts counts;
    try {
        counts = read();
    } catch (const LogStoreError& error) {
        note_log_folder_unread(app, error.reason());
        throw;
    }
    note_log_folder_read(app, counts.unread);
}

void show_unknown_figures(App& app) {
    app.widgets.total_label->setText(UNKNOWN_TOTAL);
    app.table->total_of_all_logs_unknown = true;
    app.widgets.total_logs_label->setText(QStringLiteral("TOTAL LOGS: --"));
    app.widgets.total_sessions_label->setText(QStringLiteral("TOTAL SESSIONS: --"));
}

void show_statistics(App& app, const LogCounts& counts) {
    app.widgets.total_logs_label->setText(QStringLiteral("TOTAL LOGS: %1").arg(counts.total_logs));
    // With three logs listed and one unread, the labels read "TOTAL LOGS: 3" and "TOTAL SESSIONS:
    // --".
    app.widgets.total_sessions_label->setText(
        counts.unread.empty() ? QStringLiteral("TOTAL SESSIONS: %1").arg(counts.total_sessions)
                              : QStringLiteral("TOTAL SESSIONS: --"));
}

} // namespace pellomar
