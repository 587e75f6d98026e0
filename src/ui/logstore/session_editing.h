// Correcting a stored session from the session table: table_menu's EDIT and DELETE entries,
// the "Pellomar Edit Session" window and the delete question. Both act on the right-clicked
// row and rewrite its log through rewrite_log_lines, so the running session is never touched.
#pragma once

#include "log_scan.h"

#include <QString>

namespace pellomar {

struct App;

inline const QString EDIT_WINDOW_TITLE = QStringLiteral("Pellomar Edit Session");
inline constexpr int EDIT_WINDOW_WIDTH = 420;
inline constexpr int EDIT_WINDOW_HEIGHT = 270;
inline constexpr int DELETE_QUESTION_WIDTH = 420;
inline constexpr int DELETE_QUESTION_HEIGHT = 190;
inline constexpr qint64 MAX_EDITED_SESSION_SECONDS = 30LL * 86400;

// Once, when table_menu is built: the two entries after "📄 VIEW LOG FILE", enabled as the
// menu opens when the focus row exists and its log file does (EDIT also needs its stamps to
// read as dates and times).
void add_session_editing_entries(App& app);

// The focus row's session in the edit window; SAVE checks it and rewrites the line.
void edit_selected_session(App& app);

// Asks first; "🗑️ DELETE" removes the focus row's line.
void delete_selected_session(App& app);

// The table loaded again as it was: the searched log, or all logs.
void reload_table_as_shown(App& app);

} // namespace pellomar
