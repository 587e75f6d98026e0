#include "idle_source.h"

#include <windows.h>

namespace pellomar {

IdleReader platform_idle_source() {
    return []() -> std::optional<double> {
        LASTINPUTINFO info{};
        info.cbSize = sizeof(info);
        if (!GetLastInputInfo(&info))
            return std::nullopt;
        // Both are tick counts of 32 bits; unsigned subtraction survives their wrap at 49 days.
        const DWORD idle_ms = GetTickCount() - info.dwTime;
        return static_cast<double>(idle_ms) / 1000.0;
    };
}

} // namespace pellomar
