#include "graphical_session.h"

#include <cstring>

namespace pellomar {

// X11 or Wayland: without either, and without a platform chosen by hand, no window can open.
QString missing_graphical_session(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral("Pellomar needs a graphical session: neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set. Start it from the desktop, or from a "
                          "terminal inside one.");
}

} // namespace pellomar
