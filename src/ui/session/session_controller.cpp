#include "session_controller.h"

#include "app_state.h"
#include "atomic_save.h"
#include "autosave_file.h"
#include "guard.h"
#include "log_cache.h"
#include "log_changes.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "look.h"
#include "saved_here_record.h"
#include "session_state.h"
#include "session_table.h"
#include "statistics_labels.h"
#include "status_line.h"
#include "timer_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace pellomar {

namespace {

QString refused_name_text(LogNameFault fault) {
    switch (fault) {
    case LogNameFault::reserved:
        return QStringLiteral("❌ Reserved log name!");
    case LogNameFault::too_long:
        return QStringLiteral("❌ Log name too long!");
    case LogNameFault::invalid_characters:
    case LogNameFault::none:
        break;
    }
    return QStringLiteral("❌ Invalid characters in log name!");
}

// START's steps once the name is accepted, for a session that began at start_seconds.
void begin_session(App& app, const QString& name, double start_seconds,
                   const QDateTime& start_label_time) {
    const QString path = log_file_path(app.storage.LOG_FOLDER, name);
    qint64 total = 0;
    try {
        total = calculate_total(path, *app.log_cache);
    } catch (const LogStoreError& error) {
        // A log that cannot be read cannot be written either: no session is started for it.
        show_temporary_status(app, QStringLiteral("❌ Session not started: ") + error.reason(),
                              REFUSED_COLOUR, idle_or_ready_text(app));
        return;
    }
    app.session->current_category = name;
    show_total(app, total);

    app.session->start_time = start_seconds;
    app.session->start_label_time = start_label_time;
    app.session->chosen_stop.reset();
    app.session->note.clear();
    app.session->running = true;

    set_main_status(app, MainStatus::running);
    app.widgets.start_button->setEnabled(false);
    disable_log_entry(app);
    app.widgets.search_button->setEnabled(false);
    // The file is never read back: a failed write must not keep the session from starting.
    save_last_category(app, name);
    set_running_colors(app);
    if (const std::optional<QString> existing = log_differing_in_case(app.storage.LOG_FOLDER, name))
        show_temporary_status(
            app, QStringLiteral("⚠️ New log %1: %2 already exists").arg(name, *existing),
            REFUSED_COLOUR, running_status_text(app));
}

} // namespace

void start_timer(App& app) {
    // Only one session at a time: a second START would lose the first one's start.
    if (app.session->running)
        return;
    const QString name = start_log_name(app.widgets.category_entry->text());
    if (name.isEmpty()) {
        show_temporary_status(app, QStringLiteral("❌ Log name is required to start!"),
                              REFUSED_COLOUR, IDLE_TEXT);
        return;
    }
    // A log made by hand may have a longer name than the entry lets one type: it takes
    // sessions like any other.
    if (const LogNameFault fault = session_log_name_fault(app.storage.LOG_FOLDER, name);
        fault != LogNameFault::none) {
        show_temporary_status(app, refused_name_text(fault), REFUSED_COLOUR, IDLE_TEXT);
        return;
    }
    // Windows ignores letter case in file names: a log that exists goes by its file's spelling,
    // in the table, on the status line and in the last-name file alike.
    begin_session(app, stored_log_name(app.storage.LOG_FOLDER, name), app.seams.clock.now_seconds(),
                  app.seams.clock.local_now());
}

void start_session_at(App& app, double start_seconds) {
    if (app.session->running)
        return;
    begin_session(app, app.session->current_category, start_seconds, local_time_at(start_seconds));
}

void stop_timer(App& app) {
    if (!app.session->start_time)
        return;
    if (const std::optional<ChosenStop> chosen = app.session->chosen_stop) {
        // The away window's answer, stored at last. The session it asked to start again began
        // when the user came back, and this STOP ends that one.
        stop_session_at(app, chosen->stop_seconds, local_time_at(chosen->stop_seconds));
        if (app.session->start_time || !chosen->start_again_at)
            return;
        start_session_at(app, *chosen->start_again_at);
    }
    stop_session_at(app, app.seams.clock.now_seconds(), app.seams.clock.local_now());
}

void stop_session_at(App& app, double stop_seconds, const QDateTime& stop_label_time) {
    if (!app.session->start_time)
        return;
    const QString duration_str = format_time(stop_seconds - *app.session->start_time);
    const TableEntry entry{app.session->current_category,
                           format_timestamp(app.session->start_label_time),
                           format_timestamp(stop_label_time), duration_str};
    const QString path = log_file_path(app.storage.LOG_FOLDER, app.session->current_category);

    QString failure;
    // The figures of what the append wrote: the log is not read back for its total and count.
    std::optional<LogCache::Written> written;
    const QString line =
        session_line(entry.start, entry.stop, entry.duration, false, app.session->note);
    try {
        written = LogCache::Written{path, append_session_line(path, line)};
        note_saved_here(app, entry.log_name, line);
    } catch (const FolderNotSyncedError& error) {
        note_saved_here(app, entry.log_name, line);
        // In the log, only not yet sure to outlast a power cut: stored all the same.
        failure = error.reason();
    } catch (const LogStoreError& error) {
        // Nothing was written: the session runs on and STOP can be pressed again.
        show_temporary_status(app, QStringLiteral("❌ Session not saved: ") + error.reason(),
                              REFUSED_COLOUR, running_status_text(app));
        return;
    }

    // The session is stored. It must never be stored again, so it ends here, and each step
    // below is done even if one before it fails.
    app.session->start_time.reset();
    app.session->chosen_stop.reset();
    app.session->running = false;
    app.session->note.clear();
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
    // The autosave file is obsolete now: a crash in the steps after this must not leave it to
    // offer the session a second time.
    step([&] { remove_autosave_file(app.storage.AUTOSAVE_FILE); });
    step([&] { put_entry_at_top(app, entry); });
    step([&] {
        show_total(app,
                   written ? written->figures.total_own : calculate_total(path, *app.log_cache));
    });
    step([&] { update_statistics(app, written ? &*written : nullptr); });
    step([&] { notify_log_changed(app); });
    step([&] { set_log_read_only(path); });
    step([&] {
        enable_log_entry(app);
        app.widgets.search_button->setEnabled(true);
        app.widgets.start_button->setEnabled(true);
    });
    step([&] { show_timer(app, ZERO_TIMER); });
    step([&] { set_idle_colors(app); });

    const QString saved =
        QStringLiteral("Session saved: %1 to %2").arg(duration_str, app.session->current_category);
    if (failure.isEmpty())
        show_temporary_status(app, saved, SAVED_COLOUR, READY_TEXT);
    else
        show_temporary_status(app,
                              QStringLiteral("⚠️ ") + saved + QStringLiteral(" (") + failure +
                                  QStringLiteral(")"),
                              NOTICE_COLOUR, READY_TEXT);
}

QDateTime local_time_at(double seconds) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(seconds)));
}

std::optional<QString> session_timer_text(const App& app) {
    if (!app.session->running || !app.session->start_time)
        return std::nullopt;
    const double now = app.seams.clock.now_seconds();
    double elapsed = now - *app.session->start_time;
    // A chosen stop not stored yet: the session stands at it, or the one started again runs
    // from the user's return.
    if (const std::optional<ChosenStop>& chosen = app.session->chosen_stop)
        elapsed = chosen->start_again_at ? now - *chosen->start_again_at
                                         : chosen->stop_seconds - *app.session->start_time;
    return QStringLiteral("⏱ ") + format_time(elapsed);
}

std::optional<QString> running_session_log(const App& app) {
    if (!app.session->running)
        return std::nullopt;
    return app.session->current_category;
}

void discard_running_session(App& app) {
    // No tick may write the session again between the removal and the end of the program.
    app.session->running = false;
    try {
        remove_autosave_file(app.storage.AUTOSAVE_FILE);
    } catch (...) {
        app.session->running = true;
        throw;
    }
    app.session->chosen_stop.reset();
}

std::optional<QDateTime> running_session_start(const App& app) {
    if (!app.session->running)
        return std::nullopt;
    return app.session->start_label_time;
}

void disable_log_entry(App& app) {
    app.widgets.category_entry->setEnabled(false);
    app.widgets.category_entry->setContextMenuPolicy(Qt::NoContextMenu);
    // Away from the entry, and not onto a button that Space would press.
    app.widgets.window->setFocus(Qt::OtherFocusReason);
}

void enable_log_entry(App& app) {
    app.widgets.category_entry->setEnabled(true);
    app.widgets.category_entry->setContextMenuPolicy(ENTRY_MENU_POLICY);
}

void set_running_colors(App& app) {
    set_colors(app.widgets.start_button, QUIET_GREY, QStringLiteral("black"));
    set_colors(app.widgets.stop_button, STOP_RED, QStringLiteral("white"));
}

void set_idle_colors(App& app) {
    set_colors(app.widgets.start_button, GO_GREEN, QStringLiteral("black"));
    set_colors(app.widgets.stop_button, QUIET_GREY, QStringLiteral("black"));
}

bool save_last_category(App& app, const QString& name) {
    try {
        save_file_atomically(app.storage.CONFIG_FILE, name.toUtf8());
    } catch (const FolderNotSyncedError&) {
    } catch (const LogStoreError&) {
        return false;
    }
    return true;
}

} // namespace pellomar
