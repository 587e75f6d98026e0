#include "file_identity.h"

#include <chrono>

namespace pellomar {

// The rest of the file identity is the system's own: file_identity_posix.cpp and
// file_identity_win.cpp.
qint64 file_system_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace pellomar
