// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in the terminal) end Pellomar
// cleanly with exit code 0 instead of killing it mid-write; a running session is autosaved
// first, so the next start offers it for recovery. The signal handler only writes a byte to a
// pipe; the event loop reads it, so nothing unsafe runs inside the handler. Nothing happens
// elsewhere than on Unix.
#pragma once

namespace pellomar {

struct App;

// As early as possible, before the folders are made: from here on a signal waits in the pipe.
void catch_termination_signals();

// Once the application stands: a waiting or later signal ends the event loop.
void end_on_termination_signal(App& app);

} // namespace pellomar
