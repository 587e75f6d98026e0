// The running session's note: "📝 NOTE…" in table_menu and in the compact view's menu opens
// the "Pellomar Note" window; the note is kept in the autosave file as its fifth line and
// written with the session at STOP.
#pragma once

#include <QString>

class QMenu;

namespace pellomar {

struct App;

inline const QString NOTE_WINDOW_TITLE = QStringLiteral("Pellomar Note");
inline const QString NOTE_ENTRY_TEXT = QStringLiteral("📝 NOTE…");
inline constexpr int NOTE_WINDOW_WIDTH = 460;
inline constexpr int NOTE_WINDOW_HEIGHT = 140;

// Once, after table_menu is built: its entry, enabled while a session runs.
void add_note_entry(App& app);

// An entry for a menu built afresh (the compact view's), enabled while a session runs.
void add_note_entry_to(App& app, QMenu* menu);

// The window for the running session's note; nothing while none runs. SAVE keeps the note and
// writes the autosave file at once, so that a crash right after keeps it too.
void open_note_window(App& app);

} // namespace pellomar
