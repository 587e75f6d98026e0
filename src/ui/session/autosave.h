// Autosave and recovery: the tick that writes a running session to the autosave file once a
// minute, and the recovery window that offers a session cut short for saving at the next start.
#pragma once

namespace pellomar {

struct App;
class MessageWindow;

inline constexpr int AUTOSAVE_TICK_MS = 60000;
inline constexpr int RECOVERY_WIDTH = 500;
inline constexpr int RECOVERY_HEIGHT = 240;

// The 60000 ms tick, from start-up on, whether or not a session runs. A write that fails is
// left to the next tick; the session runs on.
void autosave_session(App& app);

// The running session to the autosave file now; nothing when idle. A failed write keeps the
// previous file.
void write_autosave(App& app);

// Start-up's last step: the recovery window when an autosave file (a regular file) is left
// over.
void check_autosave(App& app);

// Its SAVE buttons append the session of the autosave file to its log as a recovered session,
// at most once, then close the window. A session its log already covers is not appended
// again; the status line then says so. A failure leaves the window open and says why inside it.
void open_recovery_window(App& app);

void dont_save_session(App& app, MessageWindow* window);

} // namespace pellomar
