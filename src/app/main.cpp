#include "app.h"
#include "graphical_session.h"
#include "termination.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (const QString missing = pellomar::missing_graphical_session(argc, argv);
        !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(missing));
        return 1;
    }
    const QtMessageHandler qt_handler = pellomar::explain_platform_failure();
    QApplication application(argc, argv);
    qInstallMessageHandler(qt_handler);
    QApplication::setApplicationName(QStringLiteral("Pellomar"));
    // The desktop entry's name: docks and Wayland compositors match the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("pellomar"));
    // Pellomar ends only through its exit confirmation. Left on, closing the last window Qt
    // counts (a Quick Start window while the compact view shows) would send every other window
    // a close request.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    pellomar::catch_termination_signals();
    return pellomar::run(pellomar::production_seams());
}
