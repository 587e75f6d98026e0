// Pellomar is a windowed program: without a graphical session it says so in one clear line and
// exits with 1, instead of Qt's platform plugin error and an abort.
#pragma once

#include <QString>
#include <QtGlobal>

namespace pellomar {

// Before QApplication: on Linux and the BSDs, why no window could open (neither DISPLAY nor
// WAYLAND_DISPLAY is set, and no platform is chosen by QT_QPA_PLATFORM or -platform); empty
// when a session may be there.
QString missing_graphical_session(int argc, char** argv);

// Around the construction of QApplication: a fatal message (the platform plugin could not
// start, e.g. DISPLAY names a server that is gone) ends the program with a clear line and exit
// code 1. Returns the handler to put back once QApplication stands.
QtMessageHandler explain_platform_failure();

} // namespace pellomar
