#include "graphical_session.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellomar {

namespace {

QtMessageHandler previous_handler = nullptr;

QByteArray value_or_unset(const char* name) {
    return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArrayLiteral("(unset)");
}

// Qt's own fatal text advises reinstalling, which rarely helps: the session is what is missing.
void on_platform_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "Pellomar needs a graphical session and could not reach one "
                     "(DISPLAY=%s, WAYLAND_DISPLAY=%s, QT_QPA_PLATFORM=%s).\n",
                     value_or_unset("DISPLAY").constData(),
                     value_or_unset("WAYLAND_DISPLAY").constData(),
                     value_or_unset("QT_QPA_PLATFORM").constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previous_handler)
        previous_handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

} // namespace

QString missing_graphical_session(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral("Pellomar needs a graphical session: neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set. Start it from the desktop, or from a "
                          "terminal inside one.");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

QtMessageHandler explain_platform_failure() {
    previous_handler = qInstallMessageHandler(on_platform_message);
    return previous_handler;
}

} // namespace pellomar
