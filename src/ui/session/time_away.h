// Time away from the computer while a session runs: a sleep (the wall clock ahead of the
// monotonic one, or a gap between two ticks) or a long stretch without input, and the
// "Pellomar Away" window that asks what the session should make of it.
#pragma once

#include <QString>

namespace pellomar {

struct App;

inline constexpr double AWAY_SLEEP_SECONDS = 5 * 60;
inline constexpr double AWAY_IDLE_SECONDS = 15 * 60;
inline const QString AWAY_TITLE = QStringLiteral("Pellomar Away");
inline constexpr int AWAY_WINDOW_WIDTH = 560;
// The least height: a longer message makes the window taller.
inline constexpr int AWAY_WINDOW_HEIGHT = 200;

// The session's step of the 500 ms tick, after the timer's: notes the clocks and the idle
// time, and once the user is back asks about the time away (or extends the open question).
void notice_time_away(App& app);

// The window's three answers. KEEP is also what its close box and Escape do.
void keep_time_away(App& app);
void stop_at_time_away(App& app, bool start_again);

} // namespace pellomar
