#include "session_controller.h"

#include "app_state.h"
#include "guard.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "look.h"
#include "session_table.h"
#include "statistics_labels.h"
#include "status_line.h"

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

QString elapsed_text(const App& app) {
    return QStringLiteral("⏱ ") +
           format_time(app.seams.clock.now_seconds() - *app.session.start_time);
}

void remove_autosave_file(const App& app) {
    QFile autosave(app.storage.AUTOSAVE_FILE);
    if (autosave.exists() && !autosave.remove())
        throw LogStoreError(QStringLiteral("Autosave file not removed: ") + autosave.errorString());
}

void show_timer_text(App& app, const QString& text) {
    app.widgets.timer_label->setText(text);
    if (app.compact.compact_mode && app.compact.compact_timer_label)
        app.compact.compact_timer_label->setText(text);
}

} // namespace

void start_timer(App& app) {
    // Only one session at a time: a second START would lose the first one's start.
    if (app.session.running)
        return;
    const QString name = start_log_name(app.widgets.category_entry->text());
    if (name.isEmpty()) {
        show_temporary_status(app, QStringLiteral("❌ Log name is required to start!"),
                              REFUSED_COLOUR, IDLE_TEXT);
        return;
    }
    if (!validate_log_name(name)) {
        show_temporary_status(app, QStringLiteral("❌ Invalid characters in log name!"),
                              REFUSED_COLOUR, IDLE_TEXT);
        return;
    }
    app.session.current_category = name;
    show_total(app, calculate_total(log_file_path(app.storage.LOG_FOLDER, name), app.log_cache));

    app.session.start_time = app.seams.clock.now_seconds();
    app.session.start_label_time = app.seams.clock.local_now();
    app.session.running = true;

    set_main_status(app, MainStatus::running);
    app.widgets.start_button->setEnabled(false);
    disable_log_entry(app);
    app.widgets.search_button->setEnabled(false);
    // The file is never read back: a failed write must not keep the session from starting.
    save_last_category(app, name);
    set_running_colors(app);
}

void stop_timer(App& app) {
    if (!app.session.start_time)
        return;
    const double stop_seconds = app.seams.clock.now_seconds();
    const QDateTime stop_label_time = app.seams.clock.local_now();
    const QString duration_str = format_time(stop_seconds - *app.session.start_time);
    const TableEntry entry{app.session.current_category,
                           format_timestamp(app.session.start_label_time),
                           format_timestamp(stop_label_time), duration_str};
    const QString path = log_file_path(app.storage.LOG_FOLDER, app.session.current_category);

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
    app.session.start_time.reset();
    app.session.running = false;
    QString failure;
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
    step([&] { show_total(app, calculate_total(path, app.log_cache)); });
    step([&] { update_statistics(app); });
    step([&] { set_log_read_only(path); });
    step([&] { remove_autosave_file(app); });
    step([&] {
        enable_log_entry(app);
        app.widgets.search_button->setEnabled(true);
        app.widgets.start_button->setEnabled(true);
    });
    step([&] { show_timer_text(app, ZERO_TIMER); });
    step([&] { set_idle_colors(app); });

    const QString saved =
        QStringLiteral("Session saved: %1 to %2").arg(duration_str, app.session.current_category);
    if (failure.isEmpty())
        show_temporary_status(app, saved, QStringLiteral("#1E7912"), READY_TEXT);
    else
        show_temporary_status(app,
                              QStringLiteral("⚠️ ") + saved + QStringLiteral(" (") + failure +
                                  QStringLiteral(")"),
                              QStringLiteral("#091580"), READY_TEXT);
}

void update_session_timer(App& app) {
    if (app.session.running && app.session.start_time)
        show_timer_text(app, elapsed_text(app));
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
    set_colors(app.widgets.start_button, QStringLiteral("lightgray"), QStringLiteral("black"));
    set_colors(app.widgets.stop_button, QStringLiteral("red"), QStringLiteral("white"));
}

void set_idle_colors(App& app) {
    set_colors(app.widgets.start_button, QStringLiteral("#40DC35"), QStringLiteral("black"));
    set_colors(app.widgets.stop_button, QStringLiteral("lightgray"), QStringLiteral("black"));
}

bool save_last_category(App& app, const QString& name) {
    QSaveFile file(app.storage.CONFIG_FILE);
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
