// Small helpers around the system's own calls: the system's text for an error number, and the
// retry that an interrupted call asks for.
#pragma once

#include <QString>
#include <cerrno>
#include <system_error>

namespace pellomar {

inline QString errno_reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// A call cut short by a signal (EINTR) did nothing and is made again, as the system expects.
template <class Call> auto retry_on_interrupt(Call&& call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

} // namespace pellomar
