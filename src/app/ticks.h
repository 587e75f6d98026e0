// The program's one repeating schedule, composed here so that the session, the compact view
// and the clock need not know each other: every 500 ms the session's step, then the compact
// view's; on every second tick the clock's step before them. One timer instead of one per
// tick: two wakeups a second, and the clock and the timer cannot drift apart.
#pragma once

#include <QString>

namespace pellomar {

struct App;

inline constexpr int TICKS_PER_CLOCK_STEP = 2;

// The same text on the main window's timer_label and, while it shows, the compact view's.
void show_timer_text(App& app, const QString& text);

// The timer tick's steps once: the session's, then the compact view's.
void update_timer(App& app);

// Start-up step 8: the timer tick's first run, then the repeating schedule. The clock's first
// run is its own start-up step (update_clock), so its next one falls a second later.
void start_ticks(App& app);

} // namespace pellomar
