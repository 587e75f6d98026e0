// How long the user has given no keyboard or pointer input, from the platform: Windows'
// last input time, the X server's screen saver idle time, the desktop's idle monitor over D-Bus
// on a Wayland session that offers one. Each platform's reader lives in its own file.
#pragma once

#include <functional>
#include <optional>

namespace pellomar {

using IdleReader = std::function<std::optional<double>()>;

// The reader for the platform the program runs on; unset where none can say.
IdleReader platform_idle_source();

} // namespace pellomar
