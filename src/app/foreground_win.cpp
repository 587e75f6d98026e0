#include "foreground.h"

#include <QLocalSocket>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar {

qint64 server_process_id(const QLocalSocket& socket) {
    // A local socket is a named pipe here; its descriptor is the pipe's handle.
    ULONG process_id = 0;
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    if (socket.socketDescriptor() == -1 || !GetNamedPipeServerProcessId(pipe, &process_id))
        return 0;
    return process_id;
}

void allow_to_take_foreground(qint64 process_id) {
    if (process_id > 0)
        AllowSetForegroundWindow(DWORD(process_id));
}

} // namespace pellomar
