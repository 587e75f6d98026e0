/*
 * Runs a session from START to STOP. start_timer() checks the log name and puts the session into
 * App, update_timer() shows its time on each tick, and stop_timer() appends it to the log file and
 * brings the window back to idle. The functions share App's start_time, running and
 * current_category: START is refused by running, STOP by an empty start_time, so the two have to
 * change together.
 */
#include "session/session_controller.h"

#include "app/app_state.h"
#include "app/controls.h"
#include "app/guard.h"
#include "app/look.h"
#include "app/status_line.h"
#include "logstore/log_file.h"
#include "logstore/log_store_error.h"
#include "logstore/session_table.h"
#include "logstore/statistics_labels.h"
#include "session/log_name.h"
#include "windows/compact_view.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

namespace pellomar {

namespace {

const QString IDLE_TEXT = QStringLiteral("Enter Log name and press START to begin");
const QString READY_TEXT = QStringLiteral("Press START to begin");
const QString REFUSED_COLOUR = QStringLiteral("#BA0606");
const QString ZERO_TIMER = QStringLiteral("⏱ 00:00:00");

// Reads start_time unchecked, so call it only while a session runs.
QString elapsed_text(const App& app) {
    return QStringLiteral("⏱ ") + format_time(app.clock.now_seconds() - *app.start_time);
}

// No file is no error; one that stays behind is, and stop_timer() tells it in the status line.
void remove_autosave_file(const App& app) {
    QFile autosave(app.AUTOSAVE_FILE);
    if (autosave.exists() && !autosave.remove())
        throw LogStoreError(QStringLiteral("Autosave file not removed: ") + autosave.errorString());
}

void show_timer_text(App& app, const QString& text) {
    app.timer_label->setText(text);
    if (app.compact_mode && app.compact_timer_label)
        app.compact_timer_label->setText(text);
}

} // namespace

// Each refusal returns before any of the session's state is touched.
void start_timer(App& app) {
    // Only one session at a time: a second START would lose the first one's start.
    if (app.running)
        return;
    const QString name = start_log_name(app.category_entry->text());
    if (name.isEmpty()) {
        show_temporary_status(app, QStringLiteral("❌ Log name is required to start!"),
                              REFUSED_COLOUR, IDLE_TEXT);
        return;
    }
    // A name from a file named by hand can be longer than the entry lets one type.
    if (!validate_log_name(name) || !within_log_name_limit(name)) {
        show_temporary_status(app, QStringLiteral("❌ Invalid characters in log name!"),
                              REFUSED_COLOUR, IDLE_TEXT);
        return;
    }
    app.current_category = name;
    // Comes before the start is taken, so that reading a long log does not count as session time.
    // Should it throw, running is still false and no session has begun.
    show_total(app, calculate_total(log_file_path(app.LOG_FOLDER, name)));

    // The seconds give the duration, the local time only the label; the one is never worked out
    // from the other.
    app.start_time = app.clock.now_seconds();
    app.start_label_time = app.clock.local_now();
    app.running = true;

    set_main_status(app, MainStatus::running);
    app.start_button->setEnabled(false);
    disable_log_entry(app);
    app.search_button->setEnabled(false);
    // The file is never read back: a failed write must not keep the session from starting.
    save_last_category(app, name);
    set_running_colors(app);
}

// Stores the session first and changes state only after that has worked. Everything behind the
// append is display and tidying up, which may fail without harm to the stored line.
void stop_timer(App& app) {
    if (!app.start_time)
        return;
    // Both times are taken before the write, so a slow disk adds nothing. After a failed write the
    // next STOP takes new ones, and the duration includes the time between.
    const double stop_seconds = app.clock.now_seconds();
    const QDateTime stop_label_time = app.clock.local_now();
    const QString duration_str = format_time(stop_seconds - *app.start_time);
    // The file and the table get the same texts, so the row shown is the line stored.
    const TableEntry entry{app.current_category, format_timestamp(app.start_label_time),
                           format_timestamp(stop_label_time), duration_str};
    const QString path = log_file_path(app.LOG_FOLDER, app.current_category);

    try {
        append_session_line(path, session_line(entry.start, entry.stop, entry.duration));
    } catch (const LogStoreError& error) {
        // Nothing was written: the session runs on and STOP can be pressed again.
        show_temporary_status(app, QStringLiteral("❌ Session not saved: ") + error.reason(),
                              REFUSED_COLOUR, running_status_text(app));
        return;
    }

    // The session is stored. It must never be stored again, so it ends here, and each step
    // below is done even if one before it fails.
    app.start_time.reset();
    // A second STOP now returns at once, and the tick leaves the timer label alone.
    app.running = false;
    QString failure;
    // Runs one step and keeps a LogStoreError from ending the others. Only the first reason is
    // kept, for the one status message at the end.
    const auto step = [&app, &failure](const std::function<void()>& action) {
        run_guarded(app, [&] {
            try {
                action();
            } catch (const LogStoreError& error) {
                if (failure.isEmpty())
                    failure = error.reason();
            }
        });
    };
    step([&] { put_entry_at_top(app, entry); });
    // Read from the file after the append, so the total includes this session.
    step([&] { show_total(app, calculate_total(path)); });
    step([&] { update_statistics(app); });
    step([&] { set_log_read_only(path); });
    step([&] { remove_autosave_file(app); });
    // Takes back what start_timer() disabled, in a step of its own, so that a failed file step
    // cannot leave START locked.
    step([&] {
        enable_log_entry(app);
        app.search_button->setEnabled(true);
        app.start_button->setEnabled(true);
    });
    // The tick writes only while a session runs; without this the last elapsed time would stay on
    // the label.
    step([&] { show_timer_text(app, ZERO_TIMER); });
    step([&] { set_idle_colors(app); });

    const QString saved =
        QStringLiteral("Session saved: %1 to %2").arg(duration_str, app.current_category);
    // The session is stored in both cases, so a failure is added to the message and does not
    // replace it.
    if (failure.isEmpty())
        show_temporary_status(app, saved, QStringLiteral("#1E7912"), READY_TEXT);
    else
        show_temporary_status(app,
                              QStringLiteral("⚠️ ") + saved + QStringLiteral(" (") + failure +
                                  QStringLiteral(")"),
                              QStringLiteral("#091580"), READY_TEXT);
}

// The time is worked out anew from start_time on each tick and not counted up, so a late tick
// loses nothing: started at 100, a tick at 165 shows 65 seconds, however many came between. The
// compact view's total is updated without a session too.
void update_timer(App& app) {
    run_tick(app, TIMER_TICK_MS, update_timer, [&app] {
        if (app.running && app.start_time)
            show_timer_text(app, elapsed_text(app));
        update_compact_total(app);
    });
}

// Keeps the name fixed while its session runs; enable_log_entry() undoes this but does not give
// the focus back.
void disable_log_entry(App& app) {
    app.category_entry->setEnabled(false);
    app.category_entry->setContextMenuPolicy(Qt::NoContextMenu);
    // Away from the entry, and not onto a button that Space would press.
    app.window->setFocus(Qt::OtherFocusReason);
}

void enable_log_entry(App& app) {
    app.category_entry->setEnabled(true);
    app.category_entry->setContextMenuPolicy(ENTRY_MENU_POLICY);
}

// Colours only; whether a button can be pressed is set by the callers.
void set_running_colors(App& app) {
    set_colors(app.start_button, QStringLiteral("lightgray"), QStringLiteral("black"));
    set_colors(app.stop_button, QStringLiteral("red"), QStringLiteral("white"));
}

void set_idle_colors(App& app) {
    set_colors(app.start_button, QStringLiteral("#40DC35"), QStringLiteral("black"));
    set_colors(app.stop_button, QStringLiteral("lightgray"), QStringLiteral("black"));
}

// Returns false on failure and does not throw, so START can ignore it. QSaveFile replaces the old
// file only at commit(), so until then the last name saved stays whole.
bool save_last_category(App& app, const QString& name) {
    QSaveFile file(app.CONFIG_FILE);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = name.toUtf8();
    // QSaveFile may commit after a short write: check every step before committing.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace pellomar
