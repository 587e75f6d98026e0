// The status line, the program's one channel for ordinary messages: four fixed states and
// temporary messages that restore themselves after TEMPORARY_STATUS_MS.
#pragma once

#include "statistics.h"

#include <QString>
#include <vector>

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
// The folder was read, all but the logs in unread, which are noted as note_log_unread does;
// every other log counts as read.
void note_log_folder_read(App& app, const std::vector<UnreadLog>& unread);

// One log could not be read, so the figures that need it are not shown: until it is read, the
// status line says "❌ Cannot read {log}.txt: {reason}" as it does for the folder (which
// comes first).
void note_log_unread(App& app, const QString& log, const QString& reason);
void note_log_read(App& app, const QString& log);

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
