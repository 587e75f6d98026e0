// Where the single-instance sockets live, as the system keeps local sockets: files in a folder
// on Linux (single_instance_posix.cpp), named pipes on Windows (single_instance_win.cpp).
#pragma once

#include <QString>

namespace pellomar {

// The full name to listen on and connect to for the socket called name: inside the folder the
// system keeps for such sockets where it has one, else name itself.
QString instance_socket_path(const QString& name);

// True when the name is free for a new socket: nothing there, or a dead instance's socket,
// which goes. Anything else of that name is not Pellomar's and stays; no socket is made then,
// since listening would replace it.
bool free_socket_name(const QString& name);

} // namespace pellomar
