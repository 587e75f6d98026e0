// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in the terminal) end Pellomar
// cleanly with exit code 0 instead of killing it mid-write; a running session is autosaved
// first, so the next start offers it for recovery. The signal handler only writes a byte to a
// pipe; the event loop reads it, so nothing unsafe runs inside the handler. Nothing happens
// elsewhere than on Unix.
#pragma once

#include <functional>

class QObject;

namespace pellomar {

struct App;

// As early as possible, before the folders are made: from here on a signal waits in the pipe.
void catch_termination_signals();

// While `owner` lives, a waiting or later signal runs `last_words` (if any), then ends every
// running event loop, a message box's included.
void end_on_termination_signal(QObject* owner, std::function<void()> last_words);

// Once the application stands: a running session is autosaved first.
void end_on_termination_signal(App& app);

} // namespace pellomar
