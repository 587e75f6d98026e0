// Correcting stored sessions from the session table: table_menu's EDIT, DELETE, ADD SESSION,
// RENAME LOG and UNDO entries and their windows. Each acts on the right-clicked row's log
// through one planned change of the log files (log_changes.h), so the running session is
// never touched, and each change made in this run can be undone, newest first, while the
// files are as it left them.
#pragma once

#include "log_scan.h"
#include "saved_here.h"
#include "two_log_change.h"

#include <QString>

namespace pellomar {

struct App;
struct UndoableChange;

inline const QString EDIT_WINDOW_TITLE = QStringLiteral("Pellomar Edit Session");
inline const QString ADD_WINDOW_TITLE = QStringLiteral("Pellomar Add Session");
inline const QString RENAME_WINDOW_TITLE = QStringLiteral("Pellomar Rename Log");
inline constexpr int DELETE_QUESTION_WIDTH = 420;
inline constexpr int DELETE_QUESTION_HEIGHT = 190;
inline constexpr int RENAME_WINDOW_WIDTH = 420;
inline constexpr int RENAME_WINDOW_HEIGHT = 175;
// The changes an undo can go back through, and the bytes of the files' contents they may hold
// together (each keeps its files before and after); older ones are forgotten, the newest kept.
inline constexpr size_t MAX_UNDO_CHANGES = 100;
inline constexpr qint64 MAX_UNDO_BYTES = 64LL << 20;

// Once, when table_menu is built: the entries after "📄 VIEW LOG FILE", enabled as the menu
// opens when the focus row exists and its log file does (EDIT also needs its stamps to read as
// dates and times; ADD only a log name, from the row or the entry; UNDO a change to undo),
// and Ctrl+Z in the main window.
void add_session_editing_entries(App& app);

// The focus row's session in the edit window; SAVE checks it and rewrites the line, or moves
// it when the Log field names another log.
void edit_selected_session(App& app);

// Asks first; "🗑️ DELETE" removes the focus row's line.
void delete_selected_session(App& app);

// A new session for the focus row's log (or the entry's), the last hour ending now.
void add_session(App& app);

// A new name for the focus row's log; an existing one is asked about, then merged into.
void rename_selected_log(App& app);

// A change made elsewhere (the running session's note), to be undone in its turn.
void remember_change(App& app, UndoableChange change);

// The newest change of this run taken back, when every file it touched is still as it left it.
void undo_last_change(App& app);

// MERGE of the log's conflict copies, each copy's merge an undoable change of its own; the
// status line says what was merged, or why not.
void merge_conflict_copies_of(App& app, const QString& log_path);

// RESTORE of the sessions saved here that their log no longer holds, at their places by start,
// as one undoable change.
void restore_vanished_sessions(App& app, const VanishedSessions& vanished);

// At start-up, before the logs are read: a change of two logs that a crash cut short is
// finished. Throws LogStoreError when a write fails (the record stays for the next start).
ChangeFinished finish_change_cut_short(App& app);
// Then, once the main window shows: what was done, on the status line.
void tell_change_finished(App& app, const ChangeFinished& finished);

// The table loaded again as it was: the searched log, or all logs.
void reload_table_as_shown(App& app);

} // namespace pellomar
