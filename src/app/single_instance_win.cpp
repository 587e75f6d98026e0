#include "instance_channel.h"

namespace pellomar {

// A pipe's name is the pipe: there is no folder to choose.
QString instance_socket_path(const QString& name) {
    return name;
}

// Windows pipes vanish with their process, so no dead one is ever in the way.
bool free_socket_name(const QString&) {
    return true;
}

} // namespace pellomar
