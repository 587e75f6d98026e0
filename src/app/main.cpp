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
    pellomar::catch_termination_signals();
    return pellomar::run(pellomar::production_seams());
}
