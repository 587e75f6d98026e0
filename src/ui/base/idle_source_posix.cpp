/*
 * Chooses an idle-time reader by the name of Qt's platform plugin, or an empty function where
 * neither reader fits. Both readers turn milliseconds into seconds and return nullopt when they
 * have no figure. The X reader asks the server at each call and waits for the reply; the D-Bus
 * reader returns at once from state that its reply handler fills, so it needs a running event
 * loop. Connections and buffers belong to the closures and go with the last copy of the reader.
 */
#include "idle_source_x11.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <memory>

// Xlib last: its macros (Bool, None, Status) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace pellomar {

namespace {

// GNOME's idle monitor; other Wayland desktops offer none that says how long, so there only
// the sleep check counts. Asked without waiting: each call returns the latest answer, aged by
// the time since it came.
IdleReader mutter_idle_source() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    struct Latest {
        std::optional<double> idle;
        QElapsedTimer since;
        bool asking = false;
    };
    // Shared with the reply handler, so a reply that comes after the reader is destroyed still
    // finds its state alive.
    auto latest = std::make_shared<Latest>();
    return [bus, latest]() mutable -> std::optional<double> {
        // One call is in flight at a time. The first read gives nullopt, as its reply is handled
        // only later, from the event loop.
        if (!latest->asking) {
            latest->asking = true;
            const QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                             [latest](QDBusPendingCallWatcher* done) {
                                 const QDBusPendingReply<quint64> reply = *done;
                                 // Cleared on an error too, such as the 2000 ms timeout, so that
                                 // the next read asks again.
                                 latest->asking = false;
                                 if (reply.isError()) {
                                     latest->idle.reset();
                                 } else {
                                     latest->idle = static_cast<double>(reply.value()) / 1000.0;
                                     latest->since.start();
                                 }
                                 done->deleteLater();
                             });
        }
        if (!latest->idle)
            return std::nullopt;
        // An answer of 60000 ms read 5 s after it came gives 60 + 5 = 65 s.
        return *latest->idle + static_cast<double>(latest->since.elapsed()) / 1000.0;
    };
}

} // namespace

IdleReader x11_idle_source(const QByteArray& display) {
    Display* connection = XOpenDisplay(display.constData());
    if (!connection)
        return {};
    // Owns the connection from here on, so the early returns below close it as well.
    const std::shared_ptr<Display> shared(connection, [](Display* d) { XCloseDisplay(d); });
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(connection, &event_base, &error_base))
        return {};
    const std::shared_ptr<XScreenSaverInfo> info(XScreenSaverAllocInfo(),
                                                 [](XScreenSaverInfo* i) { XFree(i); });
    if (!info)
        return {};
    return [shared, info]() -> std::optional<double> {
        if (!XScreenSaverQueryInfo(shared.get(), DefaultRootWindow(shared.get()), info.get()))
            return std::nullopt;
        return static_cast<double>(info->idle) / 1000.0;
    };
}

IdleReader platform_idle_source() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return x11_idle_source(qgetenv("DISPLAY"));
    // On Wayland the X server (Xwayland) sees only the input to X programs.
    if (platform.startsWith(QLatin1String("wayland")))
        return mutter_idle_source();
    return {};
}

} // namespace pellomar
