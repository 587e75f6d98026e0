// A logout, a shutdown or an update that closes Pellomar ends it cleanly instead of killing it
// mid-write; a running session is autosaved first, up to the second, so the next start offers
// it for recovery, and no question is asked. On Unix that is SIGTERM, SIGINT and SIGHUP (and
// Ctrl+C in the terminal): the signal handler only writes a byte to a pipe, which the event loop
// reads. On Windows it is the session's end (WM_QUERYENDSESSION, WM_ENDSESSION), sent at a
// log-off or a shutdown and by the Restart Manager (ENDSESSION_CLOSEAPP) before an update.
#pragma once

#include <functional>

class QObject;

namespace pellomar {

struct App;

// As early as possible, before the folders are made: from here on a signal waits in the pipe.
void catch_termination_signals();

// While `owner` lives, a waiting or later request to end runs `last_words` (if any), then ends
// every running event loop, a message box's included.
void end_on_termination_signal(QObject* owner, std::function<void()> last_words);

// Once the application stands: a running session is autosaved first, and on Windows the
// program asks the Restart Manager to start it again after an update closed it.
void end_on_termination_signal(App& app);

// Windows: RegisterApplicationRestart; nothing elsewhere.
void restart_after_update();

} // namespace pellomar
