/*
 * Decides which text the main window's status line shows and writes it to one label. A running
 * session comes before an unread folder or log, that before the folder notice, and that before the
 * idle or ready text; a temporary message covers them until its timer restores whatever holds by
 * then. The note functions store their news in app.status even when it cannot be shown at once, so
 * a later restore or change of state picks it up. A set status_after_id means that a temporary
 * message still has its time.
 */
#include "status_line.h"

#include "app_state.h"
#include "guard.h"
#include "log_file.h"
#include "look.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace pellomar {

namespace {

// The label must exist: the note functions check for it on their way here, the other callers rely
// on it.
void show_status(App& app, const QString& text, const QString& colour) {
    QPalette palette = app.widgets.status_label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    app.widgets.status_label->setPalette(palette);
    app.widgets.status_label->setText(text);
}

std::optional<QDateTime> running_since(const App& app) {
    // The callback may be unset, which counts as no session.
    return app.status.running_since ? app.status.running_since() : std::nullopt;
}

QString started_text(const QDateTime& since) {
    return QStringLiteral("Session started ") + format_timestamp(since);
}

// What the status line says in place of the idle or ready text while the figures lack the
// folder or a log; empty while they lack nothing.
QString unread_notice(const App& app) {
    // An unread folder hides the notices of single logs, which stay stored behind it.
    if (!app.status.folder_unread.isEmpty())
        return QStringLiteral("❌ ") + app.status.folder_unread;
    if (app.status.logs_unread.isEmpty())
        return {};
    const auto first = app.status.logs_unread.cbegin();
    // Both values go in with one arg() call, so a log name that itself contains %2 stays as it is.
    QString notice = QStringLiteral("❌ Cannot read %1.txt: %2").arg(first.key(), first.value());
    // One log is named and the rest counted: with three unread, more is 2 and the notice ends in
    // "(and 2 more logs)".
    if (const qsizetype more = app.status.logs_unread.size() - 1; more == 1)
        notice += QStringLiteral(" (and 1 more log)");
    else if (more > 1)
        notice += QStringLiteral(" (and %1 more logs)").arg(more);
    return notice;
}

void restore_status(App& app, const QString& return_text, const QString& return_colour) {
    // The timer has fired, so its handle goes first, even when the window is gone; left set, it
    // would hold back every later notice.
    app.status.status_after_id.reset();
    if (!app.widgets.window)
        return;
    // Asked now, not when the message began: a session started or ended meanwhile decides the
    // text.
    if (const std::optional<QDateTime> since = running_since(app))
        show_status(app, started_text(*since), QStringLiteral("black"));
    else if (const QString notice = unread_notice(app); !notice.isEmpty())
        show_status(app, notice, REFUSED_COLOUR);
    else if (!app.status.folder_notice.isEmpty() &&
             (return_text == IDLE_TEXT || return_text == READY_TEXT))
        show_status(app, app.status.folder_notice, NOTICE_COLOUR);
    else
        show_status(app, return_text, return_colour);
}

// Idle or ready, unless the figures shown lack the folder or a log.
void show_idle_or_ready(App& app, const QString& text) {
    if (const QString notice = unread_notice(app); !notice.isEmpty())
        show_status(app, notice, REFUSED_COLOUR);
    else if (!app.status.folder_notice.isEmpty())
        show_status(app, app.status.folder_notice, NOTICE_COLOUR);
    else
        show_status(app, text, QStringLiteral("black"));
}

// After a change of what could not be read (said: the notice before it): a new notice shows at
// once, unless a temporary message has its time or a session runs; a notice that has ended
// gives way where it still shows, and any other message stays.
void renew_notice(App& app, const QString& said) {
    // The whole texts are compared, so a changed count is news too: when one of two unread logs is
    // read again, the notice loses its "(and 1 more log)" and is shown anew.
    const QString notice = unread_notice(app);
    if (notice == said || app.status.status_after_id || running_since(app) ||
        !app.widgets.status_label)
        return;
    if (!notice.isEmpty())
        show_status(app, notice, REFUSED_COLOUR);
    else if (app.widgets.status_label->text() == said)
        show_idle_or_ready(app, idle_or_ready_text(app));
}

} // namespace

QString idle_or_ready_text(const App& app) {
    return app.status.name_entered && app.status.name_entered() ? READY_TEXT : IDLE_TEXT;
}

// Meant for a running session; with none, an invalid QDateTime is formatted.
QString running_status_text(const App& app) {
    return started_text(running_since(app).value_or(QDateTime()));
}

void set_main_status(App& app, MainStatus state) {
    switch (state) {
    case MainStatus::idle:
        show_idle_or_ready(app, IDLE_TEXT);
        break;
    case MainStatus::ready:
        show_idle_or_ready(app, READY_TEXT);
        break;
    case MainStatus::not_found:
        show_status(app,
                    QStringLiteral("❌ Log file not found! Check the name or press START to "
                                   "create a new log"),
                    NOTICE_COLOUR);
        break;
    case MainStatus::running:
        show_status(app, running_status_text(app), QStringLiteral("black"));
        break;
    }
}

void show_temporary_status(App& app, const QString& message, const QString& colour,
                           const QString& return_text, const QString& return_colour) {
    // Otherwise the earlier message's timer would cut this one short.
    if (app.status.status_after_id)
        app.seams.scheduler.cancel(*app.status.status_after_id);
    show_status(app, message, colour);
    app.status.status_after_id =
        app.seams.scheduler.after(TEMPORARY_STATUS_MS, [&app, return_text, return_colour] {
            run_guarded(app, [&] { restore_status(app, return_text, return_colour); });
        });
}

void note_log_folder_unread(App& app, const QString& reason) {
    const QString said = unread_notice(app);
    // An empty folder_unread means the folder was read, so a failure without a reason gets a text
    // of its own.
    app.status.folder_unread = reason.isEmpty() ? QStringLiteral("Log folder not read") : reason;
    renew_notice(app, said);
}

void note_log_folder_read(App& app, const std::vector<UnreadLog>& unread) {
    // Taken before the fields change, as renew_notice needs the old text to recognise it on the
    // label.
    const QString said = unread_notice(app);
    app.status.folder_unread.clear();
    app.status.logs_unread.clear();
    // A reading of the folder replaces the whole set: logs missing from unread no longer count as
    // unread.
    for (const UnreadLog& log : unread)
        app.status.logs_unread.insert(log.name, log.reason);
    renew_notice(app, said);
}

void note_log_unread(App& app, const QString& log, const QString& reason) {
    const QString said = unread_notice(app);
    app.status.logs_unread.insert(log, reason);
    renew_notice(app, said);
}

void note_log_read(App& app, const QString& log) {
    if (!app.status.logs_unread.contains(log))
        return;
    const QString said = unread_notice(app);
    app.status.logs_unread.remove(log);
    renew_notice(app, said);
}

void note_folder_notice(App& app, const QString& notice) {
    if (notice == app.status.folder_notice)
        return;
    const QString shown = app.status.folder_notice;
    // Stored before the checks below, so a notice that cannot show yet appears once the idle or
    // ready text is due.
    app.status.folder_notice = notice;
    // Only in the idle or ready text's place; any other message keeps its time.
    if (app.status.status_after_id || running_since(app) || !unread_notice(app).isEmpty() ||
        !app.widgets.status_label)
        return;
    const QString now = app.widgets.status_label->text();
    // The label may still hold the old notice, which must give way even when the new one is empty.
    if (now == shown || now == IDLE_TEXT || now == READY_TEXT)
        show_idle_or_ready(app, idle_or_ready_text(app));
}

// Drops the pending return, so the text now shown stays until something else replaces it.
void keep_status_in_sight(App& app) {
    if (app.status.status_after_id)
        app.seams.scheduler.cancel(*app.status.status_after_id);
    app.status.status_after_id.reset();
}

} // namespace pellomar
