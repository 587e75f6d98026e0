#include "autosave.h"

#include "app_state.h"
#include "autosave_file.h"
#include "guard.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "session_table.h"
#include "statistics_labels.h"
#include "status_line.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace pellomar {

namespace {

QString idle_text(const App& app) {
    return app.widgets.category_entry->text().trimmed().isEmpty()
               ? QStringLiteral("Enter Log name and press START to begin")
               : QStringLiteral("Press START to begin");
}

// A failure after the append must not claim the session is lost: it is in its log.
void report_failed_save(App& app, const QString& stored_in, const QString& reason) {
    if (stored_in.isEmpty())
        show_temporary_status(app, QStringLiteral("❌ Session not recovered: ") + reason,
                              QStringLiteral("#BA0606"), idle_text(app));
    else
        show_temporary_status(
            app, QStringLiteral("⚠️ Session recovered to %1 (%2)").arg(stored_in, reason),
            QStringLiteral("#091580"), idle_text(app));
}

// Steps 1 to 13 in their order. Throws at the failing step; the steps before it stay done.
// stored_in names the log once the session is in it.
void recover(App& app, MessageWindow* window, bool open_log, QString& stored_in) {
    // 1. The autosave file, its first line checked before it names a file.
    const AutosaveRecord record = read_autosave_file(app.storage.AUTOSAVE_FILE);
    // 2. The log file of that name.
    const QString path = log_file_path(app.storage.LOG_FOLDER, record.log_name);
    // 3. The session line.
    const QString line = session_line(record.start, record.stop, record.duration, true);
    // 4-6. Writable, appended with a fresh total line, as one atomic replacement. A save that
    // failed after its append left the line there: it is not appended twice.
    if (!log_contains_line(path, line))
        append_session_line(path, line);
    stored_in = record.log_name;
    // 7. The log's total.
    show_total(app, calculate_total(path, app.log_cache));
    // 8. The entry on top of the table, once also when a save is pressed again.
    const TableEntry entry{record.log_name, record.start, record.stop, record.duration};
    const std::vector<TableEntry> shown = table_entries(app.widgets.tree);
    if (shown.empty() || shown.front() != entry)
        put_entry_at_top(app, entry);
    // 9. The counts.
    update_statistics(app);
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
    window->close_window();
}

} // namespace

void autosave_session(App& app) {
    run_tick(app, AUTOSAVE_TICK_MS, autosave_session, [&app] { write_autosave(app); });
}

void write_autosave(App& app) {
    if (!app.session.running || !app.session.start_time)
        return;
    const AutosaveRecord record{
        app.session.current_category, format_timestamp(app.session.start_label_time),
        format_timestamp(app.seams.clock.local_now()),
        format_time(app.seams.clock.now_seconds() - *app.session.start_time)};
    try {
        write_autosave_file(app.storage.AUTOSAVE_FILE, record);
    } catch (const LogStoreError&) {
        // The previous file stays whole; the next tick tries again.
    }
}

void check_autosave(App& app) {
    if (QFileInfo::exists(app.storage.AUTOSAVE_FILE))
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
    QPushButton* save = message_button(window, QStringLiteral("save_session_button"),
                                       QStringLiteral("💾 SAVE SESSION"), calibri(11, true), 18,
                                       QStringLiteral("#40DC35"));
    QPushButton* view = message_button(window, QStringLiteral("save_view_button"),
                                       QStringLiteral("📄 SAVE && VIEW LOG"), calibri(11, true), 18,
                                       QStringLiteral("#87CEEB"));
    QPushButton* drop =
        message_button(window, QStringLiteral("dont_save_button"), QStringLiteral("❌ DON'T SAVE"),
                       calibri(11, true), 18, QStringLiteral("#EB4444"));
    for (QPushButton* button : {save, view, drop})
        add_to_row(row, button, 5);
    finish_message_window(window);
    on_click(app, save, [&app, window] { save_recovered_session(app, window, false); });
    on_click(app, view, [&app, window] { save_recovered_session(app, window, true); });
    on_click(app, drop, [&app, window] { dont_save_session(app, window); });
}

void save_recovered_session(App& app, MessageWindow* window, bool open_log) {
    QString stored_in;
    try {
        recover(app, window, open_log, stored_in);
    } catch (const LogStoreError& error) {
        report_failed_save(app, stored_in, error.reason());
    }
}

void dont_save_session(App& app, MessageWindow* window) {
    remove_autosave_file(app.storage.AUTOSAVE_FILE);
    window->close_window();
}

} // namespace pellomar
