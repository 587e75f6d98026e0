/*
 * Turns the table menu's editing commands into changes of the log files that can be undone.
 * Editing, deleting and renaming start from the focus row, copied into a SelectedSession; a window
 * asks for the details or for consent, and its button has a LogChange planned. make_change applies
 * that plan through the record file in APPDATA_FOLDER, remembers it in app.table->changes and
 * redraws the window. Undo reverses the last entry of that list, so entries must stand in the
 * order in which the files were changed. Merged conflict copies and restored sessions join the
 * same list.
 */
#include "session_editing.h"

#include "app_state.h"
#include "copy_merge.h"
#include "guard.h"
#include "log_cache.h"
#include "log_changes.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "look.h"
#include "message_window.h"
#include "navigation.h"
#include "saved_here_record.h"
#include "session_edit.h"
#include "session_form.h"
#include "session_line.h"
#include "session_table.h"
#include "statistics.h"
#include "statistics_labels.h"
#include "status_line.h"
#include "sync_conflicts.h"
#include "table_state.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>

namespace pellomar {

namespace {

// A row's text with the log file behind it, held by value: the windows keep a copy while the table
// may be reloaded and its items destroyed.
struct SelectedSession {
    TableEntry row;
    QString path;
    // Empty until edit_selected_session fills it; save_edited_session compares the form's note
    // with it to tell whether the note was touched.
    QString note;
};

// The session a row shows, if its log file exists.
std::optional<SelectedSession> session_of_row(const App& app, const QTreeWidgetItem* item) {
    // Null comes from focus_row when no row is selected, and from itemAt when the pointer is off
    // the rows.
    if (!item)
        return std::nullopt;
    // The row is only what the table showed. Whether the file still holds that line is found out
    // later, by find_session_line or when the change is planned.
    const TableEntry row = row_entry(*item);
    const std::optional<QString> path = existing_log_file(app, row.log_name);
    if (!path)
        return std::nullopt;
    return SelectedSession{row, *path, {}};
}

// Read afresh by each command, so a log file removed since the table was loaded gives nothing here
// and the command ends without a window.
std::optional<SelectedSession> selected_session(const App& app) {
    return session_of_row(app, focus_row(app));
}

// Applying, undoing, merging and finishing a change must all use this one path:
// finish_change_cut_short looks here for what an earlier run left behind.
QString record_path(const App& app) {
    return QDir(app.storage.APPDATA_FOLDER).filePath(LOG_CHANGE_RECORD);
}

// Why a name cannot be a new log's, in the words of a failure's reason.
QString name_refusal(const App& app, const QString& name) {
    // An empty result means the name is accepted, so each refusal needs a text; callers put their
    // own "not moved", "not added" or "not renamed" before it.
    if (name.isEmpty())
        return QStringLiteral("a log name is required");
    // Without a default, a compiler can warn when LogNameFault gains a value that has no case
    // here.
    switch (session_log_name_fault(app.storage.LOG_FOLDER, name)) {
    case LogNameFault::none:
        return {};
    case LogNameFault::reserved:
        return QStringLiteral("reserved log name");
    case LogNameFault::too_long:
        return QStringLiteral("log name too long");
    case LogNameFault::invalid_characters:
        break;
    }
    return QStringLiteral("invalid characters in log name");
}

// The log file a name stands for: the existing one under the file's own spelling where the
// file system ignores letter case, else the name's.
QString target_log_file(const App& app, const QString& name) {
    // The argument of value_or is evaluated even when the file exists, so the name is put into a
    // path either way. A typed name must therefore have passed validate_log_name or name_refusal
    // before it gets here.
    return existing_log_file(app, name).value_or(log_file_path(app.storage.LOG_FOLDER, name));
}

// To be called after each push to or pop from changes, since nothing else keeps the action in step
// with the list. The null check covers a change remembered before the menu has its undo entry.
void update_undo_action(App& app) {
    if (app.table->undo_action)
        app.table->undo_action->setEnabled(!app.table->changes.empty());
}

// Counts the contents on both sides of the change, with a missing file as 0 bytes. A log rewritten
// from 1000 to 1040 bytes counts 2040; a newly created one of 40 bytes counts 40.
qint64 bytes_held(const UndoableChange& change) {
    qint64 bytes = 0;
    for (const FileChange& file : change.change.files)
        bytes +=
            file.before.value_or(QByteArray()).size() + file.after.value_or(QByteArray()).size();
    return bytes;
}

} // namespace

// Adds the change as the next one to undo, then drops the oldest ones until both the number and
// the bytes held are within their limits. The newest stays even if it alone exceeds the byte
// limit, so the last change made can be undone whatever its size.
void remember_change(App& app, UndoableChange change) {
    auto& changes = app.table->changes;
    changes.push_back(std::move(change));
    qint64 held = 0;
    for (const UndoableChange& kept : changes)
        held += bytes_held(kept);
    // Example: with sizes 6, 3 and 4 and a byte limit of 8, held starts at 13; dropping the oldest
    // leaves 7, and the loop ends with two changes kept.
    while (changes.size() > 1 && (changes.size() > MAX_UNDO_CHANGES || held > MAX_UNDO_BYTES)) {
        // Subtracted before the erase, after which front() is already the next change.
        held -= bytes_held(changes.front());
        changes.erase(changes.begin());
    }
    update_undo_action(app);
}

namespace {

// What the main window shows after a change: the table as it was, the total it showed (the
// running log's while a session runs, else the changed log's), the counts and the message.
void show_changed(App& app, const QString& log_name, const QString& done, const QString& warning) {
    notify_log_changed(app);
    reload_table_as_shown(app);
    // While a session runs, the total belongs to its log: a change to log A during a session of
    // log B shows B's total, not A's.
    const QString total_log = running_log(app).value_or(log_name);
    show_total(app,
               calculate_total(log_file_path(app.storage.LOG_FOLDER, total_log), *app.log_cache));
    update_statistics(app);
    // A warning does not mean failure: the change was made, and the warning is added to its
    // message in brackets.
    if (warning.isEmpty())
        show_temporary_status(app, done, NOTICE_COLOUR, idle_or_ready_text(app));
    else
        show_temporary_status(app, QStringLiteral("⚠️ %1 (%2)").arg(done, warning),
                              NOTICE_COLOUR, idle_or_ready_text(app));
}

// The end of an edit, move or deletion whose plan came back empty because the row's line was not
// found. No file was touched, so there is nothing to remember for undo.
void show_not_found(App& app, const QString& log_name) {
    show_temporary_status(app,
                          QStringLiteral("❌ Session not found in %1: file changed").arg(log_name),
                          REFUSED_COLOUR, idle_or_ready_text(app));
    // The table showed a line the file no longer holds.
    reload_table_as_shown(app);
}

// Applies the change and shows it; symbol and text make the status message, the text alone
// the undo's. Throws LogStoreError, nothing changed.
void make_change(App& app, const LogChange& change, const QString& symbol, const QString& done,
                 const QString& log_name) {
    // Applied first, because it can throw: the steps below may record and show only a change that
    // has reached the files.
    const QString warning = apply_log_change(record_path(app), change);
    note_change_saved_here(app, change);
    // A searched log that went with a rename or merge is shown under its new name.
    for (const FileChange& file : change.files) {
        // No content after the change means the file is gone. This must precede show_changed,
        // whose reload reads searched_log: with A searched and renamed to B, the table would
        // otherwise be filled from A again.
        if (!file.after && log_name_of_file(file.path) == app.table->searched_log)
            app.table->searched_log = log_name;
    }
    remember_change(app, {done, log_name, change});
    show_changed(app, log_name, symbol + QLatin1Char(' ') + done, warning);
}

// SAVE in the edit window: the same log rewrites the line, another moves it there.
void save_edited_session(App& app, const SessionForm& form, const SelectedSession& selected) {
    // Without a complete reading the window stays open with what was typed.
    std::optional<SessionFormReading> reading = read_session_form(form);
    if (!reading)
        return;
    // An untouched note keeps the line's own bytes.
    if (reading->session.note == selected.note)
        reading->session.note.reset();
    const QString& name = reading->log_name;
    // The row's own name needs no look at the files. Any other name is validated before
    // target_log_file makes a path of it, then compared as a file: where letter case is ignored,
    // "work" typed for the log Work is a rewrite in place, not a move of the line onto its own
    // file.
    const bool same_log =
        name == selected.row.log_name || (!name.isEmpty() && validate_log_name(name) &&
                                          same_log_file(selected.path, target_log_file(app, name)));
    // Still empty after the try block means one thing only, that the row's line was not found: a
    // refusal or an error returns earlier.
    std::optional<LogChange> change;
    QString moved_to;
    try {
        if (same_log) {
            change = plan_session_rewrite(selected.path, selected.row, reading->session);
        } else {
            // Checked here and not for a rewrite, whose log already exists under an accepted name.
            if (const QString refusal = name_refusal(app, name); !refusal.isEmpty()) {
                form.message->setText(QStringLiteral("❌ Session not moved: ") + refusal);
                return;
            }
            const QString to = target_log_file(app, name);
            // Taken from the file, not from the entry, so the messages and the remembered change
            // use the existing log's spelling.
            moved_to = log_name_of_file(to);
            change = plan_session_move(selected.path, selected.row, to, reading->session);
        }
        // An empty plan must not be applied; it is reported below, once the window has closed.
        if (change) {
            if (same_log)
                make_change(app, *change, QStringLiteral("✏️"),
                            QStringLiteral("Session changed in %1").arg(selected.row.log_name),
                            selected.row.log_name);
            else
                make_change(app, *change, QStringLiteral("➡️"),
                            QStringLiteral("Session moved from %1 to %2")
                                .arg(selected.row.log_name, moved_to),
                            moved_to);
        }
    } catch (const LogStoreError& error) {
        // Shown in the form, which stays open so that the input is kept and SAVE can be pressed
        // again.
        form.message->setText((same_log ? QStringLiteral("❌ Session not changed: ")
                                        : QStringLiteral("❌ Session not moved: ")) +
                              error.reason());
        return;
    }
    // Closed even when the line was not found: the form was filled from a line that is gone, so
    // saving it again could not match either.
    form.window->close_window();
    if (!change)
        show_not_found(app, selected.row.log_name);
}

// Unlike an edit, adding has no line to find, so its plan is never empty and there is no not-found
// ending. Refusals and errors leave the window open with their message.
void save_added_session(App& app, const SessionForm& form) {
    const std::optional<SessionFormReading> reading = read_session_form(form);
    if (!reading)
        return;
    // Must come before target_log_file, which builds a path from the name without checking it.
    if (const QString refusal = name_refusal(app, reading->log_name); !refusal.isEmpty()) {
        form.message->setText(QStringLiteral("❌ Session not added: ") + refusal);
        return;
    }
    // May be a file that does not exist yet: adding to an unused name is how a new log can begin
    // here.
    const QString path = target_log_file(app, reading->log_name);
    try {
        make_change(app, plan_session_add(path, reading->session), QStringLiteral("➕"),
                    QStringLiteral("Session added to %1").arg(log_name_of_file(path)),
                    log_name_of_file(path));
    } catch (const LogStoreError& error) {
        // The window is still open at this point, so the message goes there and not to the status
        // line.
        form.message->setText(QStringLiteral("❌ Session not added: ") + error.reason());
        return;
    }
    form.window->close_window();
}

// A deletion is a rewrite with no session in place of the line. It runs after the question has
// closed, so its failures can only be told on the status line.
void remove_session(App& app, const SelectedSession& selected) {
    try {
        const std::optional<LogChange> change =
            plan_session_rewrite(selected.path, selected.row, std::nullopt);
        // The line is looked for again now, since the file may have changed while the question
        // stood open.
        if (!change) {
            show_not_found(app, selected.row.log_name);
            return;
        }
        make_change(app, *change, QStringLiteral("🗑️"),
                    QStringLiteral("Session deleted from %1").arg(selected.row.log_name),
                    selected.row.log_name);
    } catch (const LogStoreError& error) {
        show_temporary_status(app, QStringLiteral("❌ Session not deleted: ") + error.reason(),
                              REFUSED_COLOUR, idle_or_ready_text(app));
    }
}

// Reads the log anew at each call. No content and no matching line both give nullopt, which the
// callers treat as an empty note.
std::optional<QString> note_of_row(const SelectedSession& selected) {
    const FileContent bytes = current_content(selected.path);
    if (!bytes)
        return std::nullopt;
    const std::optional<MatchedLine> line = find_session_line(*bytes, selected.row);
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(session_note(line->text(*bytes)));
}

// A row's tooltip shows its session's note, read from its log as the pointer rests on it: the
// table keeps only what it shows.
class NoteTips : public QObject {
  public:
    NoteTips(App& app, QObject* parent) : QObject(parent), app_(app) {}

  protected:
    // True ends the event here; false passes it on, and the view then shows the cell's own tooltip
    // as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        // Stays false unless show_note returns true, so a tip that could not be made falls back to
        // the view's own.
        bool shown = false;
        run_guarded(app_, [&] { shown = show_note(static_cast<QHelpEvent*>(event)); });
        return shown;
    }

  private:
    bool show_note(const QHelpEvent* event) {
        QTreeWidget* tree = app_.widgets.tree;
        // The filter sits on the viewport, so the event's position is already in the coordinates
        // that itemAt and columnAt expect.
        const QTreeWidgetItem* item = tree->itemAt(event->pos());
        const std::optional<SelectedSession> session = session_of_row(app_, item);
        if (!session)
            return false;
        const QString note = note_of_row(*session).value_or(QString());
        // Covers a session without a note as well as one whose line was not found.
        if (note.isEmpty())
            return false;
        // Returning true keeps the view from showing the cell's own tip, so that text has to be
        // carried along above the note. Both are escaped: shown as rich text, a less-than sign
        // typed in a note would otherwise be read as markup.
        QString tip = item->toolTip(tree->columnAt(event->pos().x()));
        if (!tip.isEmpty())
            tip = tip.toHtmlEscaped() + QStringLiteral("<br>");
        // Rich text, so that a long note wraps.
        QToolTip::showText(event->globalPos(),
                           QStringLiteral("<qt>") + tip + QStringLiteral("📝 ") +
                               note.toHtmlEscaped() + QStringLiteral("</qt>"),
                           tree->viewport());
        return true;
    }

    App& app_;
};

// The log name ADD offers: the focus row's, else the entry's.
QString log_to_add_to(const App& app) {
    // Column 0 holds the log name. No check that its file exists is needed, as adding can create
    // the log.
    if (const QTreeWidgetItem* item = focus_row(app))
        return item->text(0);
    return start_log_name(app.widgets.category_entry->text());
}

} // namespace

// Needs table_menu, the tree and the main window to exist. Called once by bind_session_table after
// VIEW LOG FILE was added, which puts these entries below it; a second call would add them again.
void add_session_editing_entries(App& app) {
    QMenu* menu = app.widgets.table_menu;
    QAction* edit = menu->addAction(QStringLiteral("✏️ EDIT SESSION"));
    edit->setObjectName(QStringLiteral("edit_session_action"));
    QAction* remove = menu->addAction(QStringLiteral("🗑️ DELETE SESSION"));
    remove->setObjectName(QStringLiteral("delete_session_action"));
    QAction* add = menu->addAction(QStringLiteral("➕ ADD SESSION"));
    add->setObjectName(QStringLiteral("add_session_action"));
    QAction* rename = menu->addAction(QStringLiteral("✏️ RENAME LOG"));
    rename->setObjectName(QStringLiteral("rename_log_action"));
    QAction* undo = menu->addAction(QStringLiteral("↩️ UNDO"));
    undo->setObjectName(QStringLiteral("undo_action"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works in the whole main window, not only while the menu shows.
    app.widgets.window->addAction(undo);
    // Kept where update_undo_action finds it, then set at once to match the list, which may still
    // be empty.
    app.table->undo_action = undo;
    update_undo_action(app);
    // On the viewport, because that is where an item view receives its tooltip events; the tree as
    // parent owns the filter.
    app.widgets.tree->viewport()->installEventFilter(new NoteTips(app, app.widgets.tree));
    QObject::connect(edit, &QAction::triggered, menu, guarded(app, edit_selected_session));
    QObject::connect(remove, &QAction::triggered, menu, guarded(app, delete_selected_session));
    QObject::connect(add, &QAction::triggered, menu, guarded(app, add_session));
    QObject::connect(rename, &QAction::triggered, menu, guarded(app, rename_selected_log));
    QObject::connect(undo, &QAction::triggered, menu, guarded(app, undo_last_change));
    // Evaluated at each opening, as the focus row and the files may have changed since the last.
    // ADD is left out because it works without a row, and UNDO because its shortcut also works
    // while the menu is closed, so update_undo_action keeps its state instead.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&app, edit, remove, rename] {
        run_guarded(app, [&] {
            const std::optional<SelectedSession> selected = selected_session(app);
            remove->setEnabled(selected.has_value());
            rename->setEnabled(selected.has_value());
            // The form needs both times as dates, so a row with an unreadable stamp can be deleted
            // but not edited.
            edit->setEnabled(selected && stamp_time(selected->row.start) &&
                             stamp_time(selected->row.stop));
        });
    });
}

// Checks the row and its stamps itself and does not rely on the menu's enabled states, which date
// from the moment the menu opened.
void edit_selected_session(App& app) {
    std::optional<SelectedSession> selected = selected_session(app);
    if (!selected)
        return;
    const std::optional<QDateTime> start = stamp_time(selected->row.start);
    const std::optional<QDateTime> stop = stamp_time(selected->row.stop);
    if (!start || !stop)
        return;
    // Read before the form opens, as both the text it starts with and the original that
    // save_edited_session compares against.
    selected->note = note_of_row(*selected).value_or(QString());
    const SessionForm form = open_session_form(
        app, EDIT_WINDOW_TITLE, QStringLiteral("edit_session_window"),
        {selected->row.log_name, *start, *stop, selected->note, selected->row.duration});
    // The form and the session are captured by value because this method returns while the window
    // is open. Selecting another row meanwhile does not change which session is saved.
    on_click(app, form.save,
             [&app, form, selected = *selected] { save_edited_session(app, form, selected); });
}

// Offers the last full hour of time as a starting point, under the log name from log_to_add_to.
void add_session(App& app) {
    const QDateTime now = app.seams.clock.local_now();
    // Drops the milliseconds, leaving whole seconds. At 14:05:09.730 the form offers 13:05:09 to
    // 14:05:09; at 00:20:00 its start falls on the day before, since addSecs carries into the
    // date.
    const QDateTime stop(now.date(),
                         QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const SessionForm form =
        open_session_form(app, ADD_WINDOW_TITLE, QStringLiteral("add_session_window"),
                          {log_to_add_to(app), stop.addSecs(-3600), stop, QString()});
    on_click(app, form.save, [&app, form] { save_added_session(app, form); });
}

// Asks first and changes nothing itself: the deletion happens in remove_session, after a click on
// DELETE.
void delete_selected_session(App& app) {
    const std::optional<SelectedSession> selected = selected_session(app);
    if (!selected)
        return;
    MessageWindow* window =
        prepare_message_window(app, DELETE_QUESTION_WIDTH, DELETE_QUESTION_HEIGHT);
    window->setObjectName(QStringLiteral("delete_session_question"));
    // Closing the window by its frame counts as CANCEL.
    window->on_close_request = [window] { window->close_window(); };
    QLabel* question = add_message_label(
        window, QStringLiteral("Delete this session of %1?").arg(selected->row.log_name),
        calibri(15, true), 20, 8);
    // Wrapped inside a fixed width, so a long log name makes the question taller and not wider
    // than its window.
    question->setWordWrap(true);
    question->setFixedWidth(DELETE_QUESTION_WIDTH - 30);
    add_message_label(window,
                      QStringLiteral("%1  →  %2   (%3)")
                          .arg(selected->row.start, selected->row.stop, selected->row.duration),
                      calibri(12), 0, 18)
        ->setObjectName(QStringLiteral("delete_session_label"));
    QHBoxLayout* row = add_button_row(window, 0, 0);
    QPushButton* remove =
        message_button(window, QStringLiteral("delete_button"), QStringLiteral("🗑️ DELETE"),
                       calibri(15, true), 12, DROP_RED);
    QPushButton* cancel = message_button(window, QStringLiteral("delete_cancel_button"),
                                         QStringLiteral("CANCEL"), calibri(15, true), 12, GO_GREEN);
    add_to_row(row, remove, 10);
    add_to_row(row, cancel, 10);
    finish_message_window(window);
    // Holds its own copy of the session, so what is deleted is the one the question shows, even if
    // the focus row has moved on.
    on_click(app, remove, [&app, window, selected = *selected] {
        window->close_window();
        remove_session(app, selected);
    });
    on_click(app, cancel, [window] { window->close_window(); });
}

// Takes back one change per call, the newest first. The entry leaves the list once its undo has
// succeeded, or when an undo in memory reports that it no longer can.
void undo_last_change(App& app) {
    auto& changes = app.table->changes;
    if (changes.empty())
        return;
    // A copy, not a reference: pop_back destroys the entry, and its texts are still needed for the
    // message afterwards.
    const UndoableChange last = changes.back();
    // A change that brings its own undo function is undone by that alone; no log file is written
    // from here and the table is not reloaded.
    if (last.undo_in_memory) {
        if (!last.undo_in_memory()) {
            // What it changed is gone for good: the next undo goes on to the change before.
            changes.pop_back();
            update_undo_action(app);
            show_temporary_status(
                app, QStringLiteral("❌ Nothing undone: %1 changed since").arg(last.log_name),
                REFUSED_COLOUR, idle_or_ready_text(app));
            return;
        }
        changes.pop_back();
        update_undo_action(app);
        show_temporary_status(app, QStringLiteral("↩️ Undone: ") + last.done, NOTICE_COLOUR,
                              idle_or_ready_text(app));
        return;
    }
    try {
        // The reverse goes through the same record as the change itself, so an undo cut short is
        // also there for finish_change_cut_short.
        const QString warning = apply_log_change(record_path(app), reversed(last.change));
        note_change_saved_here(app, reversed(last.change));
        // Only after the reverse was applied: if that throws, the entry stays and the undo can be
        // tried again, with the older changes waiting behind it.
        changes.pop_back();
        update_undo_action(app);
        show_changed(app, last.log_name, QStringLiteral("↩️ Undone: ") + last.done, warning);
    } catch (const FileChangedError& error) {
        // Caught apart from other errors because it carries the path: for a change of two files,
        // the message names the log that differs, which need not be last.log_name.
        show_temporary_status(app,
                              QStringLiteral("❌ Nothing undone: %1 changed since")
                                  .arg(log_name_of_file(error.path())),
                              REFUSED_COLOUR, idle_or_ready_text(app));
    } catch (const LogStoreError& error) {
        show_temporary_status(app, QStringLiteral("❌ Nothing undone: ") + error.reason(),
                              REFUSED_COLOUR, idle_or_ready_text(app));
    }
}

// A merge can succeed for some copies and then fail, so merged may hold changes and a failure
// together. The changes made are recorded in both cases, and the failure is dealt with after that.
void merge_conflict_copies_of(App& app, const QString& log_path) {
    const QString log_name = log_name_of_file(log_path);
    const CopiesMerged merged = merge_conflict_copies(record_path(app), log_path);
    for (const LogChange& change : merged.changes)
        note_change_saved_here(app, change);
    // One undo step for each copy: after three merges, three undos are needed, the last copy
    // first. The message relies on the copy being the last file of its change.
    for (const LogChange& change : merged.changes)
        remember_change(app, {QStringLiteral("Conflict copy %1 merged into %2")
                                  .arg(QFileInfo(change.files.back().path).fileName(), log_name),
                              log_name, change});
    // The notice goes with the copies, whatever the table shows now.
    std::vector<LogVersions> left = app.table->with_copies;
    // The log is taken out first and put back only after a failure, with its versions read anew,
    // so it is not listed twice or with copies already merged.
    std::erase_if(left, [&](const LogVersions& log) { return log.path == log_path; });
    if (!merged.failure.isEmpty())
        left.insert(left.begin(), log_versions_of(log_path));
    note_conflict_copies(app, left);
    // The table and figures are still refreshed, because copies merged before the failure have
    // already changed the log.
    if (!merged.failure.isEmpty()) {
        reload_table_as_shown(app);
        update_statistics(app);
        show_temporary_status(app,
                              QStringLiteral("❌ Conflict copies not merged: ") + merged.failure,
                              REFUSED_COLOUR, idle_or_ready_text(app));
        return;
    }
    // Not through make_change: the changes are already applied and remembered, so only the display
    // is left to do.
    show_changed(app, log_name,
                 QStringLiteral("🔗 %1 conflict copies merged into %2")
                     .arg(merged.changes.size())
                     .arg(log_name),
                 merged.warning);
}

// Goes through make_change like an edit, so a restore can itself be undone.
void restore_vanished_sessions(App& app, const VanishedSessions& vanished) {
    try {
        make_change(app, plan_restore(vanished), QStringLiteral("↩️"),
                    QStringLiteral("%1 session(s) restored to %2")
                        .arg(vanished.lines.size())
                        .arg(vanished.log_name),
                    vanished.log_name);
    } catch (const LogStoreError& error) {
        show_temporary_status(app, QStringLiteral("❌ Sessions not restored: ") + error.reason(),
                              REFUSED_COLOUR, idle_or_ready_text(app));
    }
    // Reached after success and failure alike. A restore does not alter the list of logs with
    // copies, so the same list is noted again.
    note_conflict_copies(app, app.table->with_copies);
}

// Settles the files and shows nothing; the result is for tell_change_finished, which needs the
// status line and the entry in place.
ChangeFinished finish_change_cut_short(App& app) {
    return finish_log_change(record_path(app), app.storage.LOG_FOLDER);
}

// Turns the outcome into one status message, or none if no change was pending. Two logs are joined
// by " and ", as in "Change of work and home cut short last time".
void tell_change_finished(App& app, const ChangeFinished& finished) {
    QStringList logs;
    for (const QString& name : finished.file_names)
        logs.append(log_name_of_file(name));
    switch (finished.outcome) {
    case ChangeFinished::Outcome::none:
        return;
    case ChangeFinished::Outcome::completed:
        show_temporary_status(app,
                              QStringLiteral("✅ Change of %1 cut short last time: completed")
                                  .arg(logs.join(QStringLiteral(" and "))),
                              SAVED_COLOUR, idle_or_ready_text(app));
        return;
    case ChangeFinished::Outcome::undone:
        show_temporary_status(
            app,
            QStringLiteral("✅ Change of %1 cut short last time: not made, logs as before")
                .arg(logs.join(QStringLiteral(" and "))),
            SAVED_COLOUR, idle_or_ready_text(app));
        return;
    // Leaves the switch for the message below, which has two forms.
    case ChangeFinished::Outcome::kept:
        break;
    }
    // Without log names, the record could not be read, so the message names the record file. With
    // names, it says which logs changed since and where the record is kept.
    show_temporary_status(
        app,
        logs.isEmpty()
            ? QStringLiteral("❌ Change cut short last time not finished: %1 unreadable")
                  .arg(QDir::toNativeSeparators(record_path(app)))
            : QStringLiteral("❌ Change cut short last time not finished: %1 changed since "
                             "(kept in %2)")
                  .arg(logs.join(QStringLiteral(" and ")),
                       QDir::toNativeSeparators(record_path(app))),
        REFUSED_COLOUR, idle_or_ready_text(app));
}

// Renames the focus row's log, or merges it into another if the new name is already taken. SAVE
// runs through its checks in order, and each refusal leaves the window open with its reason; a
// merge needs a second consent.
void rename_selected_log(App& app) {
    const std::optional<SelectedSession> selected = selected_session(app);
    if (!selected)
        return;
    const QString old_name = log_name_of_file(selected->path);
    MessageWindow* window = prepare_message_window(app, RENAME_WINDOW_WIDTH, RENAME_WINDOW_HEIGHT);
    window->setObjectName(QStringLiteral("rename_log_window"));
    window->setWindowTitle(RENAME_WINDOW_TITLE);
    window->on_close_request = [window] { window->close_window(); };
    add_question_label(window, QStringLiteral("New name for %1:"), {old_name}, calibri(13, true),
                       18, 8)
        ->setObjectName(QStringLiteral("rename_question_label"));
    auto* name = new QLineEdit(old_name, window);
    name->setObjectName(QStringLiteral("rename_log_name"));
    name->setAccessibleName(QStringLiteral("New log name"));
    name->setFont(calibri(12));
    name->setFixedWidth(RENAME_WINDOW_WIDTH - 60);
    // Typing at once replaces the old name.
    name->selectAll();
    add_centered(window, name, 0, 4);
    add_log_completion(app, name);
    QLabel* message = add_refusal_label(window, QStringLiteral("rename_message_label"));
    const auto [save, cancel] = add_save_cancel_row(window, QStringLiteral("rename"), 4);
    finish_message_window(window);
    fit_message_window(app, window);
    name->setFocus(Qt::OtherFocusReason);
    on_click(app, cancel, [window] { window->close_window(); });
    // The checks run at the click, not when the window opens, because a session may have started
    // or a file appeared in between.
    on_click(app, save, [&app, window, name, message, old_name, from = selected->path] {
        const QString new_name = start_log_name(name->text());
        // STOP would write the running session under the old name again.
        if (const std::optional<QString> running = running_log(app);
            running && same_log_file(from, target_log_file(app, *running))) {
            message->setText(QStringLiteral("❌ Log not renamed: its session is running"));
            return;
        }
        // Comes before target_log_file is given the new name, so a refused name does not become a
        // path.
        if (const QString refusal = name_refusal(app, new_name); !refusal.isEmpty()) {
            message->setText(QStringLiteral("❌ Log not renamed: ") + refusal);
            return;
        }
        const QString to = target_log_file(app, new_name);
        // Must be settled before the test for an existing file: the log's own file exists, so the
        // same name would otherwise lead to merging a log into itself.
        if (new_name == old_name || same_log_file(from, to)) {
            // Where the file system ignores letter case, a new spelling is the same file.
            message->setText(new_name == old_name
                                 ? QStringLiteral("❌ Log not renamed: the name is the same")
                                 : QStringLiteral("❌ Log not renamed: only the letter case "
                                                  "differs"));
            return;
        }
        const QString into = log_name_of_file(to);
        // This decides between the two: A renamed to B is a plain rename while B has no file, and
        // a merge question once it has one.
        if (!QFileInfo::exists(to)) {
            try {
                make_change(app, plan_log_rename(from, to), QStringLiteral("✏️"),
                            QStringLiteral("Log renamed to %1").arg(into), into);
            } catch (const LogStoreError& error) {
                message->setText(QStringLiteral("❌ Log not renamed: ") + error.reason());
                return;
            }
            window->close_window();
            return;
        }
        // Onto an existing log: asked first, in a window of its own.
        window->close_window();
        // Uses the deletion question's size less 30, having one label where that has two.
        MessageWindow* question =
            prepare_message_window(app, DELETE_QUESTION_WIDTH, DELETE_QUESTION_HEIGHT - 30);
        question->setObjectName(QStringLiteral("merge_question"));
        question->on_close_request = [question] { question->close_window(); };
        add_question_label(question, QStringLiteral("Merge %1 into %2?"), {old_name, into},
                           calibri(15, true), 20, 18)
            ->setObjectName(QStringLiteral("merge_question_label"));
        QHBoxLayout* buttons = add_button_row(question, 0, 0);
        QPushButton* merge =
            message_button(question, QStringLiteral("merge_button"), QStringLiteral("🔗 MERGE"),
                           calibri(15, true), 12, SEARCH_BLUE);
        QPushButton* keep =
            message_button(question, QStringLiteral("merge_cancel_button"),
                           QStringLiteral("CANCEL"), calibri(15, true), 12, GO_GREEN);
        add_to_row(buttons, merge, 10);
        add_to_row(buttons, keep, 10);
        finish_message_window(question);
        fit_message_window(app, question);
        on_click(app, keep, [question] { question->close_window(); });
        // All values are copied in, as the rename window and its handler are finished with by the
        // time MERGE is clicked. The merge is planned at that click, from the files as they are
        // then.
        on_click(app, merge, [&app, question, old_name, into, from, to] {
            question->close_window();
            try {
                make_change(app, plan_log_merge(from, to), QStringLiteral("🔗"),
                            QStringLiteral("%1 merged into %2").arg(old_name, into), into);
            } catch (const LogStoreError& error) {
                // The question has closed already, which leaves the status line for the error.
                show_temporary_status(app, QStringLiteral("❌ Logs not merged: ") + error.reason(),
                                      REFUSED_COLOUR, idle_or_ready_text(app));
            }
        });
    });
}

// Loads again what the table showed before, the whole folder or one searched log, so a change does
// not switch the view. An empty searched_log stands for the whole folder, as on_enter sets it.
void reload_table_as_shown(App& app) {
    if (app.table->searched_log.isEmpty()) {
        load_all_logs(app);
        return;
    }
    // Copied first because clear() can report a selection change, whose handlers run before the
    // entries are loaded.
    const QString searched = app.table->searched_log;
    // Emptied before the log is read: if the reading throws, no row stays behind that the file may
    // no longer hold.
    app.widgets.tree->clear();
    show_entries(app.widgets.tree, load_table_entries(app.storage.LOG_FOLDER, searched));
}

} // namespace pellomar
