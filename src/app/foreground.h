// Windows lets a program bring its window to the front only while it owns the foreground or
// was allowed to by the program that does; otherwise the taskbar button merely flashes. A
// second start owns it (the user just started it), so before asking the running Pellomar to
// raise itself it hands that permission over, to the process at the other end of the
// single-instance channel. Nothing to hand over elsewhere.
#pragma once

#include <QtGlobal>

class QLocalSocket;

namespace pellomar {

// The process serving the other end of a connected local socket; 0 when it cannot be told.
qint64 server_process_id(const QLocalSocket& socket);

// Lets that process take the foreground (AllowSetForegroundWindow on Windows).
void allow_to_take_foreground(qint64 process_id);

} // namespace pellomar
