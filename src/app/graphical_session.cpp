/*
 * Turns a fatal Qt message into one line on stderr and exit code 1. Other messages go on to the
 * handler that was replaced, kept in a file-wide variable because a message handler receives no
 * data of its own.
 */
#include "graphical_session.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace pellomar {

namespace {

QtMessageHandler previous_handler = nullptr;

// A variable set to nothing prints as empty, not as "(unset)".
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
        // Returning would let Qt abort. _Exit runs no destructors and need not flush, hence the
        // fflush before it.
        std::_Exit(1);
    }
    if (previous_handler)
        previous_handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

} // namespace

QtMessageHandler explain_platform_failure() {
    previous_handler = qInstallMessageHandler(on_platform_message);
    return previous_handler;
}

} // namespace pellomar
