#include "graphical_session.h"

namespace pellomar {

// Windows and macOS always have their desktop: any failure to open a window is Qt's to say.
QString missing_graphical_session(int, char**) {
    return {};
}

} // namespace pellomar
