#include "autosave.h"

#include "app_state.h"
#include "atomic_save.h"
#include "autosave_file.h"
#include "guard.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "saved_here_record.h"
#include "session_controller.h"
#include "session_state.h"
#include "session_table.h"
#include "statistics_labels.h"
#include "status_line.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

namespace pellomar {

namespace {

const QString FAILURE_LABEL = QStringLiteral("recovery_failure_label");
// What one recovery window knows across presses: once its session is in the log, a second
// press neither reads the autosave file again (it may be gone) nor appends. Its buttons hold
// it, so it ends with the window.
struct RecoveryState {
    MessageWindow* window = nullptr;
    QLabel* failure_label = nullptr;
    std::optional<AutosaveRecord> record;
    bool stored = false;
    bool was_stored_before = false; // found in the log, not appended by this window
};

// The window covers the status line, so its failures are shown in it, below the buttons. A
// long log name gives up its middle, never the reason.
void show_in_window(const RecoveryState& state, const QString& before_name, const QString& name,
                    const QString& after_name, const QString& colour) {
    QLabel* label = state.failure_label;
    const QString shown_name =
        label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->width() / 3);
    label->setText(before_name + shown_name + after_name);
    set_text_color(label, colour);
    // The height its lines need, laid out now rather than at the next pass of the event loop.
    label->setFixedHeight(label->heightForWidth(label->width()));
    label->show();
    state.window->layout()->activate();
}

// A failure after the append must not claim the session is lost: it is in its log.
void report_failed_save(const RecoveryState& state, const QString& reason) {
    if (!state.stored)
        show_in_window(state, QStringLiteral("❌ Session not recovered: ") + reason, {}, {},
                       REFUSED_COLOUR);
    else if (state.was_stored_before)
        show_in_window(state, QStringLiteral("⚠️ Session was already in "),
                       state.record->log_name, QStringLiteral(" (%1)").arg(reason), NOTICE_COLOUR);
    else
        show_in_window(state, QStringLiteral("⚠️ Session recovered to "),
                       state.record->log_name, QStringLiteral(" (%1)").arg(reason), NOTICE_COLOUR);
}

// Steps 1 to 13 in their order. Throws at the failing step; the steps before it stay done.
void recover(App& app, RecoveryState& state, bool open_log) {
    // 1. The autosave file, every line checked before it names a file or becomes time.
    if (!state.stored)
        state.record = read_autosave_file(app.storage.AUTOSAVE_FILE, app.storage.LOG_FOLDER);
    const AutosaveRecord& record = *state.record;
    // 2. The log file of that name.
    const QString path = log_file_path(app.storage.LOG_FOLDER, record.log_name);
    // 3. The session line.
    const QString line =
        session_line(record.start, record.stop, record.duration, true, record.note);
    // 4-6. Writable, appended with a fresh total line, as one atomic replacement. A session
    // the log already covers (a STOP that stored it and could not forget it, a save that
    // failed after its append) is not appended again.
    if (!state.stored) {
        if (log_covers_session(path, record.start.toUtf8(), record.stop.toUtf8())) {
            state.was_stored_before = true;
            state.stored = true;
        } else {
            try {
                append_session_line(path, line);
            } catch (const FolderNotSyncedError&) {
                state.stored = true;
                note_saved_here(app, record.log_name, line);
                throw;
            }
            state.stored = true;
            note_saved_here(app, record.log_name, line);
        }
    }
    // 7. The log's total.
    show_total(app, calculate_total(path, *app.log_cache));
    // 8. The entry on top of the table, once also when a save is pressed again.
    const TableEntry entry{record.log_name, record.start, record.stop, record.duration};
    const std::vector<TableEntry> shown = table_entries(app.widgets.tree);
    if (!state.was_stored_before && (shown.empty() || shown.front() != entry))
        put_entry_at_top(app, entry);
    // 9. The counts, and every window that shows the logs.
    update_statistics(app);
    notify_log_changed(app);
    // 10. The autosave file has served.
    remove_autosave_file(app.storage.AUTOSAVE_FILE);
    // 11. The log in its application, before it is made read-only. An editor that does not
    // open loses nothing (the session is stored), so the save completes, as VIEW LOG FILE
    // keeps quiet about it too.
    if (open_log)
        app.seams.desktop.open_path(path);
    // 12. Read-only, whatever it was before.
    set_log_read_only(path);
    // 13. Done.
    state.window->close_window();
    if (state.was_stored_before)
        show_temporary_status(
            app,
            QStringLiteral("⚠️ Session was already in %1: nothing added").arg(record.log_name),
            NOTICE_COLOUR, idle_or_ready_text(app));
}

// Appends the session of the autosave file to its log as a recovered session, at most once,
// then closes the window. A session its log already covers is not appended again; the status
// line then says so. A failure leaves the window open and says why inside it.
void save_recovered_session(App& app, RecoveryState& state, bool open_log) {
    try {
        recover(app, state, open_log);
    } catch (const LogStoreError& error) {
        report_failed_save(state, error.reason());
    }
}

} // namespace

void autosave_session(App& app) {
    run_tick(app, AUTOSAVE_TICK_MS, autosave_session, [&app] { write_autosave(app); });
}

void write_autosave(App& app) {
    if (!app.session->running || !app.session->start_time)
        return;
    // A stop chosen in the away window and not stored yet is where a recovery ends it too.
    const std::optional<ChosenStop>& chosen = app.session->chosen_stop;
    const double stop_seconds = chosen ? chosen->stop_seconds : app.seams.clock.now_seconds();
    const QDateTime stop_label = chosen ? local_time_at(stop_seconds) : app.seams.clock.local_now();
    const AutosaveRecord record{
        app.session->current_category, format_timestamp(app.session->start_label_time),
        format_timestamp(stop_label), format_time(stop_seconds - *app.session->start_time),
        app.session->note};
    try {
        write_autosave_file(app.storage.AUTOSAVE_FILE, record);
    } catch (const LogStoreError&) {
        // The previous file stays whole; the next tick tries again.
    }
}

void check_autosave(App& app) {
    if (autosave_file_exists(app.storage.AUTOSAVE_FILE))
        open_recovery_window(app);
}

void open_recovery_window(App& app) {
    MessageWindow* window = prepare_message_window(app, RECOVERY_WIDTH, RECOVERY_HEIGHT);
    window->setObjectName(QStringLiteral("recovery_window"));
    add_message_label(window, QStringLiteral("⚠ Warning!"), calibri(24, true), 10, 10);
    add_message_label(window,
                      QStringLiteral("Pellomar was unexpectedly closed while a session was "
                                     "running."),
                      calibri(12, true), 0, 0);
    add_message_label(window, QStringLiteral("An autosave file was found."), calibri(15, true), 8,
                      8);
    add_message_label(window,
                      QStringLiteral("Recovered sessions may be missing up to 1 minute of time."),
                      calibri(12, true), 10, 10);
    QHBoxLayout* row = add_button_row(window, 10, 10);
    // "&&" shows one "&".
    QPushButton* save =
        message_button(window, QStringLiteral("save_session_button"),
                       QStringLiteral("💾 SAVE SESSION"), calibri(11, true), 18, GO_GREEN);
    QPushButton* view =
        message_button(window, QStringLiteral("save_view_button"),
                       QStringLiteral("📄 SAVE && VIEW LOG"), calibri(11, true), 18, SAVE_VIEW_BLUE);
    QPushButton* drop =
        message_button(window, QStringLiteral("dont_save_button"), QStringLiteral("❌ DON'T SAVE"),
                       calibri(11, true), 18, DROP_RED);
    for (QPushButton* button : {save, view, drop})
        add_to_row(row, button, 5);
    // Below the buttons, in the window's free space; empty and hidden until a save fails.
    // Two lines of it fit there.
    QLabel* failure = add_message_label(window, QString(), calibri(9, true), 0, 0);
    failure->setObjectName(FAILURE_LABEL);
    failure->setWordWrap(true);
    failure->setFixedWidth(RECOVERY_WIDTH - 20);
    failure->hide();
    auto state = std::make_shared<RecoveryState>();
    state->window = window;
    state->failure_label = failure;
    finish_message_window(window);
    on_click(app, save, [&app, state] { save_recovered_session(app, *state, false); });
    on_click(app, view, [&app, state] { save_recovered_session(app, *state, true); });
    on_click(app, drop, [&app, window] { dont_save_session(app, window); });
}

void dont_save_session(App& app, MessageWindow* window) {
    remove_autosave_file(app.storage.AUTOSAVE_FILE);
    window->close_window();
}

} // namespace pellomar
