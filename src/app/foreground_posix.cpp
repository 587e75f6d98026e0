#include "foreground.h"

#include <QLocalSocket>
#include <sys/socket.h>

namespace pellomar {

qint64 server_process_id(const QLocalSocket& socket) {
    // The credentials the server had when it began to listen.
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (socket.socketDescriptor() < 0 ||
        ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return 0;
    return peer.pid;
}

void allow_to_take_foreground(qint64 process_id) {
    // Any X11 or Wayland window may be raised; the window manager decides.
    Q_UNUSED(process_id);
}

} // namespace pellomar
