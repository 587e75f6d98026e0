// The one orderly way out: the main window's close request asks first, as the exit question
// when idle or the running-session warning while a session runs. Only these buttons end the
// program.
#pragma once

namespace pellomar {

struct App;
class MessageWindow;

inline constexpr int EXIT_QUESTION_WIDTH = 350;
inline constexpr int EXIT_QUESTION_HEIGHT = 150;
inline constexpr int RUNNING_WARNING_WIDTH = 450;
inline constexpr int RUNNING_WARNING_HEIGHT = 230;

// The main window's close request; it closes nothing itself.
void close_program(App& app);

void show_normal_exit_message(App& app);
void show_running_exit_message(App& app);

// "💾 STOP, SAVE & EXIT": the program ends only once the session is stored and its autosave
// file gone; otherwise the program goes on and STOP's message stays on the status line until
// the next one.
void save_session_and_exit(App& app, MessageWindow* window);

// "❌ DISCARD SESSION & EXIT": the autosave file goes, no log changes. If the file cannot be
// removed the warning stays open and says why, below its buttons.
void discard_session_and_exit(App& app, MessageWindow* window);

// Ends the program: the main window goes, with every window it owns, and the event loop ends.
void destroy_main_window(App& app);

} // namespace pellomar
