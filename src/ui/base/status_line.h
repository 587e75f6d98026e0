// The status line, the program's one channel for ordinary messages: four fixed states and
// temporary messages that restore themselves after TEMPORARY_STATUS_MS.
#pragma once

#include <QString>

namespace pellomar {

struct App;

inline constexpr int TEMPORARY_STATUS_MS = 2500;

inline const QString IDLE_TEXT = QStringLiteral("Enter Log name and press START to begin");
inline const QString READY_TEXT = QStringLiteral("Press START to begin");

enum class MainStatus { idle, ready, not_found, running };

// Does not cancel a pending restore: when that comes due it replaces this state.
void set_main_status(App& app, MainStatus state);

// Shows the message at once and schedules its single restore, cancelling any pending one.
// The restore shows the running state while a session runs, else the return text.
void show_temporary_status(App& app, const QString& message, const QString& colour,
                           const QString& return_text,
                           const QString& return_colour = QStringLiteral("black"));

// The log folder could not be read, so the figures shown are the last ones read (or none).
// Until note_log_folder_read, the status line says so ("❌ {reason}") where it would show the
// idle or ready text, also when a temporary message restores; a running session's state still
// comes first.
void note_log_folder_unread(App& app, const QString& reason);
void note_log_folder_read(App& app);

// A notice about the log folder that stands where the idle or ready text would be shown
// (below note_log_folder_unread's), until replaced; empty takes it away.
void note_folder_notice(App& app, const QString& notice);

// The message now on the status line stays until the next one replaces it: its pending
// restore is dropped.
void keep_status_in_sight(App& app);

// READY_TEXT while the entry holds a name, else IDLE_TEXT: where a message returns to when no
// session runs.
QString idle_or_ready_text(const App& app);

// "Session started " and the start time stamp.
QString running_status_text(const App& app);

} // namespace pellomar
