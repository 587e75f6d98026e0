/*
 * Edits the note of the running session. Both menu entries lead to open_note_window, which fills a
 * line edit from the session's note, and SAVE and Return share one handler that puts the text
 * back. That handler changes the session first, then writes the autosave file, and registers an
 * undo step tied to that one session. Nothing reaches the session until then, so closing or
 * cancelling leaves the old note as it was.
 */
#include "session_note.h"

#include "app_state.h"
#include "autosave.h"
#include "guard.h"
#include "log_name.h"
#include "look.h"
#include "message_window.h"
#include "session_editing.h"
#include "session_line.h"
#include "session_state.h"
#include "status_line.h"
#include "table_state.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QValidator>

namespace pellomar {

namespace {

// Counts characters, not UTF-16 units: an emoji is never cut in two, and a paste over the
// limit is refused whole.
class NoteLengthValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Never Intermediate: QLineEdit emits returnPressed only while the text is Acceptable, so
        // a text the field lets in, an empty one included, can also be saved with Return.
        return code_point_count(input) <= MAX_NOTE_LENGTH ? Acceptable : Invalid;
    }
};

QAction* note_action(App& app, QMenu* menu) {
    QAction* note = menu->addAction(NOTE_ENTRY_TEXT);
    note->setObjectName(QStringLiteral("note_action"));
    QObject::connect(note, &QAction::triggered, menu, guarded(app, open_note_window));
    return note;
}

} // namespace

void add_note_entry(App& app) {
    QMenu* menu = app.widgets.table_menu;
    QAction* note = note_action(app, menu);
    // This menu outlives many sessions, so the entry's state is set again each time it is about to
    // show. With the action as context, the connection ends when the action does.
    QObject::connect(menu, &QMenu::aboutToShow, note,
                     [&app, note] { note->setEnabled(app.session->running); });
}

void add_note_entry_to(App& app, QMenu* menu) {
    // Set once, from the state at this moment, which is enough only for a menu that is rebuilt for
    // each showing.
    note_action(app, menu)->setEnabled(app.session->running);
}

void open_note_window(App& app) {
    if (!app.session->running)
        return;
    MessageWindow* window = prepare_message_window(app, NOTE_WINDOW_WIDTH, NOTE_WINDOW_HEIGHT);
    window->setObjectName(QStringLiteral("note_window"));
    window->setWindowTitle(NOTE_WINDOW_TITLE);
    window->on_close_request = [window] { window->close_window(); };
    add_question_label(window, QStringLiteral("What are you doing in %1?"),
                       {app.session->current_category}, calibri(13, true), 16, 8)
        ->setObjectName(QStringLiteral("note_question_label"));
    auto* entry = new QLineEdit(app.session->note, window);
    entry->setObjectName(QStringLiteral("note_entry"));
    entry->setAccessibleName(QStringLiteral("Note"));
    entry->setValidator(new NoteLengthValidator(entry));
    entry->setFont(calibri(12));
    entry->setFixedWidth(NOTE_WINDOW_WIDTH - 40);
    add_centered(window, entry, 0, 12);
    const auto [save, cancel] = add_save_cancel_row(window, QStringLiteral("note"), 0);
    finish_message_window(window);
    fit_message_window(app, window);
    entry->setFocus(Qt::OtherFocusReason);
    entry->selectAll();
    const auto keep = [&app, window, entry] {
        // The session may have ended while the window was open (the compact view's STOP).
        if (app.session->running) {
            // Taken before the note is overwritten, as undo puts this text back.
            const QString before = app.session->note;
            app.session->note = normalized_note(entry->text());
            write_autosave(app);
            const QString log = app.session->current_category;
            // The start time tells sessions of the same log apart. With a note saved in a session
            // started at 1000 and another started at 2000, undo compares 2000 with 1000, returns
            // false and leaves the newer note alone.
            const std::optional<double> session = app.session->start_time;
            // Undone while that session runs; once stored, its note is in the log.
            remember_change(
                app, {QStringLiteral("Note for %1").arg(log), log, {}, [&app, before, session] {
                          if (!app.session->running || app.session->start_time != session)
                              return false;
                          app.session->note = before;
                          // Written again so that the autosave file doesn't keep the undone note.
                          write_autosave(app);
                          return true;
                      }});
            show_temporary_status(app, QStringLiteral("📝 Note for %1").arg(log), NOTICE_COLOUR,
                                  running_status_text(app));
        }
        // Outside the check: if no session runs any more, the typed text is dropped and the window
        // still closes.
        window->close_window();
    };
    on_click(app, save, keep);
    QObject::connect(entry, &QLineEdit::returnPressed, window,
                     [&app, keep] { run_guarded(app, keep); });
    on_click(app, cancel, [window] { window->close_window(); });
}

} // namespace pellomar
