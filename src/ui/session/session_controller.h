// The session controller: START and STOP, the timer tick, the entry lock, the colours of the
// two buttons and the last-name file.
#pragma once

#include <QDateTime>
#include <QString>
#include <Qt>
#include <optional>

namespace pellomar {

struct App;

inline constexpr int TIMER_TICK_MS = 500;

// The entry's right-button binding while it is unlocked: its own menu, show_entry_menu.
inline constexpr Qt::ContextMenuPolicy ENTRY_MENU_POLICY = Qt::CustomContextMenu;

// START. A log whose total cannot be read takes no session: "❌ Session not started: {reason}".
void start_timer(App& app);

// START for current_category as if pressed at that moment, its label time too: the session of
// "STOP AT … & START AGAIN", which began when the user came back.
void start_session_at(App& app, double start_seconds);

// Appends the session atomically. If that fails the session stays alive (running, locked) and
// the status line says why; STOP again retries. Once stored, the session is done with at once:
// a later failing step is finished as far as it can be and a second STOP does nothing. A stop
// chosen in the away window and not stored yet (SessionState::chosen_stop) is where it ends.
void stop_timer(App& app);

// STOP as if it had been pressed at that moment: the same line, table entry, total, counts and
// messages, with that stop stamp and the duration up to it.
void stop_session_at(App& app, double stop_seconds, const QDateTime& stop_label_time);

// The local date and time of epoch seconds, fractions dropped, as the labels take it.
QDateTime local_time_at(double seconds);

// The session's share of the 500 ms tick: "⏱ " and the time since start_time, never counted
// up; nothing while no session runs. The tick puts it on the timer labels.
std::optional<QString> session_timer_text(const App& app);

// The log the running session goes to, or nothing while no session runs.
std::optional<QString> running_session_log(const App& app);
// Leaves the running session unstored for the program's end: its autosave file goes first. A
// file that cannot go throws LogStoreError, the session still running.
void discard_running_session(App& app);
// The running session's start as its label shows it; nothing while none runs.
std::optional<QDateTime> running_session_start(const App& app);

void disable_log_entry(App& app);
void enable_log_entry(App& app);

void set_running_colors(App& app);
void set_idle_colors(App& app);

// Replaces CONFIG_FILE with the name, UTF-8, no line end. False when it could not be written.
bool save_last_category(App& app, const QString& name);

} // namespace pellomar
