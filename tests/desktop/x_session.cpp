/*
 * Runs a private X display and drives a desktop program on it. XSession::start brings up Xvfb,
 * opens an Xlib connection to it, then starts openbox; the methods that talk to the server need
 * that start to have succeeded. They look at the screen through window properties, attributes and
 * screenshots, and act on it through XTest input or messages to the window manager. Other
 * processes react in their own time, so wait_until polls for the result. Program starts the tested
 * executable on the session's display and recognises its main window by process id and title; the
 * session must outlive it.
 */
#include "desktop/x_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <csignal>
#include <sys/prctl.h>

namespace pellomar::test {

struct XSession::Connection {
    // Null until XSession::start connects, so a session that failed early is destroyed without
    // handing XCloseDisplay a null pointer.
    Display* display = nullptr;
    ~Connection() {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// X errors (a window that went away between two requests) are expected here, not fatal.
int ignore_x_errors(Display*, XErrorEvent*) {
    // Xlib ignores the value. What counts is returning at all: the default handler would end the
    // test process. The failed call then reports through its own result, such as a zero status.
    return 0;
}

// Reads a list-valued property, at most 4096 32-bit items. A missing property, one of another type
// and a window that is gone all give an empty list, so callers can't tell them apart.
QList<unsigned long> window_list(Display* display, Window window, Atom property, Atom type) {
    QList<unsigned long> values;
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so reading
            // them as 32-bit integers would give wrong values.
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.append(longs[i]);
        }
        XFree(data);
    }
    return values;
}

// The server and the window manager go with the test, even when it dies on a crash.
void die_with_the_test(QProcess& process) {
    // Runs in the child between fork and exec, so it has to be set before the process starts. The
    // death signal setting survives the exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks politely first, then kills. Each wait lasts at most 3 seconds, so a stubborn process holds
// up the caller for about 6.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

XSession::XSession() : connection_(std::make_unique<Connection>()) {}

// Clients go before the server: Xlib ends the whole process when it finds its connection broken,
// so the connection is closed while Xvfb still runs, and openbox stops before its display
// disappears.
XSession::~XSession() {
    connection_.reset();
    stop(window_manager_);
    stop(server_);
}

// On failure returns false with the reason in why_not, which must not be null. Whatever was
// already started keeps running until the destructor stops it.
bool XSession::start(QString* why_not) {
    const auto fail = [why_not](const QString& reason) {
        *why_not = reason;
        return false;
    };
    if (!home_.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // -displayfd: the server takes the first free display number and writes it to stdout.
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments(
        {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    // Keeps error output apart from stdout, where only the display number is expected, and leaves
    // it readable for the failure message below.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    die_with_the_test(server_);
    server_.start();
    if (!server_.waitForStarted(5000))
        return fail(QStringLiteral("Xvfb does not start: ") + server_.errorString());
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The number can arrive in pieces, and only the newline proves it complete: "9" followed by
    // "9\n" is display 99, not 9. The loop also ends when the server exits or 10 seconds have
    // passed.
    while (!number.contains('\n') && clock.elapsed() < 10000 &&
           server_.state() == QProcess::Running) {
        server_.waitForReadyRead(200);
        number += server_.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return fail(QStringLiteral("Xvfb names no display: ") +
                    QString::fromLocal8Bit(server_.readAllStandardError()).trimmed());
    display_name_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    // The handler applies to the whole process, not to one connection.
    XSetErrorHandler(ignore_x_errors);
    connection_->display = XOpenDisplay(display_name_.toLatin1().constData());
    if (!connection_->display)
        return fail(QStringLiteral("cannot connect to Xvfb on ") + display_name_);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection_->display, &event_base, &error_base, &major, &minor))
        return fail(QStringLiteral("Xvfb has no XTest extension"));

    // Temporary home, config and cache folders keep the settings of the user who runs the tests
    // from changing how openbox behaves.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_name_);
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    window_manager_.setProcessEnvironment(environment);
    window_manager_.setProgram(QStringLiteral("openbox"));
    window_manager_.setArguments({"--sm-disable"});
    window_manager_.setProcessChannelMode(QProcess::MergedChannels);
    die_with_the_test(window_manager_);
    window_manager_.start();
    if (!window_manager_.waitForStarted(5000))
        return fail(QStringLiteral("openbox does not start: ") + window_manager_.errorString());
    // Ready once it has announced itself on the root window.
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    // waitForStarted only shows that the process runs. Without this wait, windows could be mapped
    // before anything manages them, and the client list and active window would be missing.
    if (!wait_until(
            [&] {
                return !window_list(connection_->display, DefaultRootWindow(connection_->display),
                                    check, XA_WINDOW)
                            .isEmpty();
            },
            10000))
        return fail(QStringLiteral("openbox does not take the display: ") +
                    QString::fromLocal8Bit(window_manager_.readAll()).trimmed());
    return true;
}

unsigned long XSession::atom(const char* name) const {
    // False creates the atom if nobody has used the name yet, so a lookup doesn't depend on
    // openbox or the program having come first.
    return XInternAtom(connection_->display, name, False);
}

void XSession::sync() const {
    // Waits until the server has handled the requests sent so far, not until other programs have
    // reacted to them. False keeps queued events.
    XSync(connection_->display, False);
}

// Goes through the windows openbox manages, so popups that bypass it don't appear here. A window
// without a process id, or one that closes during the loop, is skipped.
QList<XWindow> XSession::windows_of(qint64 pid) const {
    Display* display = connection_->display;
    QList<XWindow> found;
    const Atom pid_atom = atom("_NET_WM_PID");
    for (const unsigned long window :
         window_list(display, DefaultRootWindow(display), atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
        const QList<unsigned long> owner = window_list(display, window, pid_atom, XA_CARDINAL);
        if (!owner.isEmpty() && static_cast<qint64>(owner.first()) == pid)
            found.append(window);
    }
    return found;
}

// The title must match exactly and the first match wins; 0, which is no valid window, means none
// was found.
XWindow XSession::window_titled(qint64 pid, const QString& wanted, bool viewable_only) const {
    for (const XWindow window : windows_of(pid))
        if (title(window) == wanted && (!viewable_only || viewable(window)))
            return window;
    return 0;
}

QString XSession::title(XWindow window) const {
    Display* display = connection_->display;
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString text;
    if (XGetWindowProperty(display, window, atom("_NET_WM_NAME"), 0, 1024, False,
                           atom("UTF8_STRING"), &actual_type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // The property has 8-bit items, so count is a length in bytes, not in characters.
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
        XFree(data);
    }
    return text;
}

// IsViewable requires the ancestors to be mapped too, so a window inside a hidden frame doesn't
// count. For a window that is gone the attributes are never read.
bool XSession::viewable(XWindow window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(connection_->display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

QRect XSession::geometry(XWindow window) const {
    Display* display = connection_->display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, usually the window manager's frame. A
    // window at (1, 20) inside a borderless frame at (100, 100) has to come out as (101, 120) on
    // the screen.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

QStringList XSession::wm_state(XWindow window) const {
    QStringList names;
    for (const unsigned long value :
         window_list(connection_->display, window, atom("_NET_WM_STATE"), XA_ATOM)) {
        char* name = XGetAtomName(connection_->display, value);
        if (name) {
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    return names;
}

// In the order left, right, top, bottom; empty while the window manager has set none.
QList<long> XSession::frame_extents(XWindow window) const {
    QList<long> extents;
    for (const unsigned long value :
         window_list(connection_->display, window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL))
        extents.append(static_cast<long>(value));
    return extents;
}

XWindow XSession::active_window() const {
    Display* display = connection_->display;
    const QList<unsigned long> active =
        window_list(display, DefaultRootWindow(display), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    return active.isEmpty() ? 0 : active.first();
}

// Ordered from bottom to top, so the last window is the uppermost.
QList<XWindow> XSession::stacking() const {
    Display* display = connection_->display;
    return window_list(display, DefaultRootWindow(display), atom("_NET_CLIENT_LIST_STACKING"),
                       XA_WINDOW);
}

// Menus and tooltips set override_redirect to bypass the window manager and sit directly under the
// root window. The width test passes over one-pixel helper windows. A popup of any client counts,
// not just the tested program's.
bool XSession::popup_shown() const {
    Display* display = connection_->display;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes;
            shown = XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.override_redirect && attributes.map_state == IsViewable &&
                    attributes.width > 1;
        }
        if (children)
            XFree(children);
    }
    return shown;
}

void XSession::move_pointer(QPoint where) {
    XTestFakeMotionEvent(connection_->display, -1, where.x(), where.y(), CurrentTime);
    sync();
}

// The button stays down until release, so a move_pointer between the two makes a drag.
void XSession::press(int button) {
    XTestFakeButtonEvent(connection_->display, static_cast<unsigned>(button), True, CurrentTime);
    sync();
}

void XSession::release(int button) {
    XTestFakeButtonEvent(connection_->display, static_cast<unsigned>(button), False, CurrentTime);
    sync();
}

void XSession::click(QPoint where, int button) {
    move_pointer(where);
    press(button);
    release(button);
}

void XSession::key(const QString& keysym) {
    Display* display = connection_->display;
    // Only the key is looked up, not the Shift state: "A" presses the same key as "a" and types a
    // lower-case letter.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.toLatin1().constData()));
    if (code == 0)
        qFatal("no key for %s", qPrintable(keysym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    sync();
}

void XSession::chord(const QString& modifier, const QString& keysym) {
    Display* display = connection_->display;
    const KeyCode held =
        XKeysymToKeycode(display, XStringToKeysym(modifier.toLatin1().constData()));
    if (held == 0)
        qFatal("no key for %s", qPrintable(modifier));
    XTestFakeKeyEvent(display, held, True, CurrentTime);
    // key presses and releases the second key while the modifier is still down.
    key(keysym);
    XTestFakeKeyEvent(display, held, False, CurrentTime);
    sync();
}

// Uses each character as its own keysym name. That holds for letters and digits, but not for a
// space, whose keysym is called "space".
void XSession::type(const QString& lower_case_text) {
    for (const QChar c : lower_case_text)
        key(QString(c));
}

// Asks the window manager, which listens on the root window, to close the window. It may still be
// open on return, so wait for it to go.
void XSession::close_through_window_manager(XWindow window) {
    Display* display = connection_->display;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a pager or taskbar: what a user's click does
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    sync();
}

void XSession::minimise(XWindow window) {
    Display* display = connection_->display;
    XIconifyWindow(display, window, DefaultScreen(display));
    sync();
}

XWindow XSession::cover(const QRect& area) {
    Display* display = connection_->display;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(
        display, DefaultRootWindow(display), area.x(), area.y(),
        static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), 0,
        BlackPixel(display, screen), WhitePixel(display, screen));
    // Marks place and size as chosen by the user and is set before mapping; otherwise the window
    // manager may place the window elsewhere.
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = area.x();
    hints.y = area.y();
    hints.width = area.width();
    hints.height = area.height();
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "cover");
    covers_.append(window);
    XMapRaised(display, window);
    sync();
    // The server refuses focus to a window that isn't viewable, and the error handler would
    // swallow that refusal.
    wait_until([&] { return viewable(window); });
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // Says the request comes from a pager, as in close_through_window_manager; window managers may
    // deny activation to ordinary programs.
    event.xclient.data.l[0] = 2;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    sync();
    return window;
}

void XSession::remove_covers() {
    for (const XWindow window : std::as_const(covers_))
        XDestroyWindow(connection_->display, window);
    covers_.clear();
    sync();
}

QImage XSession::screenshot() const {
    Display* display = connection_->display;
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // On the 24-bit screen a pixel arrives as 0xRRGGBB, and the top byte is filled in to make it
    // opaque: 0x336699 becomes 0xFF336699.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
    XDestroyImage(image);
    return picture;
}

// Does nothing unless PELLOMAR_DESKTOP_SHOTS names a folder, which is created if needed.
void XSession::shot(const QString& name) const {
    const QString folder = qEnvironmentVariable("PELLOMAR_DESKTOP_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    screenshot().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Returns the average position of the matching pixels in screen coordinates, ignoring alpha.
// Matches at x 10 to 13 sum to 46, and 46 / 4 gives 11. With two separate patches the point can
// fall between them, on another colour.
std::optional<QPoint> XSession::find_colour(const QRect& area, QRgb colour) const {
    const QImage picture = screenshot();
    const QRect inside = area.intersected(picture.rect());
    qint64 sum_x = 0, sum_y = 0, count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) {
                sum_x += x;
                sum_y += y;
                ++count;
            }
    if (count == 0)
        return std::nullopt;
    return QPoint(static_cast<int>(sum_x / count), static_cast<int>(sum_y / count));
}

// Tests the condition before the deadline, so it runs at least once even with 0 ms, and once more
// after the last sleep. Events are processed between tries so the test's own Qt objects keep
// working.
bool XSession::wait_until(const std::function<bool()>& done, int ms) const {
    QDeadlineTimer deadline(ms);
    while (true) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// Both paths are built from folders_, so the class must declare it before home_ and appdata_.
Program::Program(XSession& session)
    : session_(session), folders_(std::make_unique<QTemporaryDir>()),
      home_(folders_->filePath("home")), appdata_(folders_->filePath("appdata")) {
    QDir().mkpath(home_);
    QDir().mkpath(appdata_);
}

// Borrows the folders of another Program, so both see the same stored files. The owner must live
// longer, as its temporary folder is deleted with it.
Program::Program(XSession& session, const Program& same_folders)
    : session_(session), home_(same_folders.home_), appdata_(same_folders.appdata_) {}

Program::~Program() {
    // Runs before the members are destroyed, so the process is gone before its folders are
    // removed.
    stop(process_);
}

void Program::start(const QStringList& extra_environment) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", session_.display_name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home_);
    environment.insert("APPDATA", appdata_);
    environment.remove("WAYLAND_DISPLAY");
    // Each setting is NAME=value, split at the first equals sign: "A=b=c" sets A to "b=c". Coming
    // last, these override the values above.
    for (const QString& setting : extra_environment)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    die_with_the_test(process_);
    process_.start(QStringLiteral(PELLOMAR_EXECUTABLE), {});
    // A failed start isn't reported here; it shows up in wait_for_main_window as a process that is
    // not running.
    process_.waitForStarted(5000);
}

XWindow Program::wait_for_main_window() {
    XWindow main = 0;
    // Shown, and given the focus by the window manager: ready for keys and clicks. A first
    // start on a loaded machine, its libraries not yet in memory, can take seconds.
    const bool ready = session_.wait_until(
        [&] {
            // Looked up anew on each try, as the window may not exist yet or may be replaced.
            main = session_.window_titled(pid(), QStringLiteral("Pellomar"));
            return main != 0 && session_.geometry(main).width() == 660 &&
                   session_.active_window() == main;
        },
        20000);
    if (!ready) {
        QStringList seen;
        for (const XWindow window : session_.windows_of(pid()))
            seen << QLatin1Char('"') + session_.title(window) + QLatin1Char('"');
        qWarning("main window not ready: process %s, its windows: %s",
                 process_.state() == QProcess::Running ? "running" : "not running",
                 qPrintable(seen.join(QStringLiteral(", "))));
    }
    // After a timeout this is the last window found, which may lack the width or focus, or 0 if
    // none had the title.
    return main;
}

} // namespace pellomar::test
