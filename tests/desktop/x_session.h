// A real desktop for tests: an Xvfb server of its own on a free display number, openbox on it,
// and the means a user has: looking at windows as the window manager keeps them, moving the
// pointer, pressing buttons and keys through the X server (XTest). Xlib stays inside the
// source file: its macros clash with Qt's names.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace pellomar::test {

using XWindow = unsigned long;

class XSession {
  public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Xvfb of 1920 × 1080 and openbox; false with the reason when either cannot start here.
    bool start(QString* why_not);
    QString display_name() const { return display_name_; }

    // The windows openbox manages for a process, and what it keeps about each.
    QList<XWindow> windows_of(qint64 pid) const;
    XWindow window_titled(qint64 pid, const QString& title, bool viewable_only = true) const;
    QString title(XWindow window) const;
    bool viewable(XWindow window) const;
    // The window's own area on the screen, without any frame.
    QRect geometry(XWindow window) const;
    QStringList wm_state(XWindow window) const;
    // Left, right, top, bottom; empty when the window manager set none.
    QList<long> frame_extents(XWindow window) const;
    XWindow active_window() const;
    // Bottom to top.
    QList<XWindow> stacking() const;
    // A pop-up menu (or any window that bypasses the window manager) is on the screen.
    bool popup_shown() const;

    // Input as a user gives it, through the X server.
    void move_pointer(QPoint where);
    void press(int button);
    void release(int button);
    void click(QPoint where, int button = 1);
    void key(const QString& keysym);
    void type(const QString& lower_case_text);
    // A key pressed while a modifier ("Control_L", "Shift_L") is held.
    void chord(const QString& modifier, const QString& keysym);

    // Requests the window manager carries out, as its title bar and taskbar would ask them.
    void close_through_window_manager(XWindow window);
    void minimise(XWindow window);

    // A plain window of the test's own, mapped over the given area and given the focus.
    XWindow cover(const QRect& area);
    void remove_covers();

    QImage screenshot() const;
    // Saved as NAME.png under PELLOMAR_DESKTOP_SHOTS when that is set, to look at.
    void shot(const QString& name) const;
    // Where on the screen, inside `area`, the colour is drawn: the centre of its pixels.
    std::optional<QPoint> find_colour(const QRect& area, QRgb colour) const;

    // Polls the X server (and the event loop) until `done` holds or `ms` have passed.
    bool wait_until(const std::function<bool()>& done, int ms = 5000) const;

  private:
    void sync() const;
    unsigned long atom(const char* name) const;

    QTemporaryDir home_;
    QProcess server_;
    QProcess window_manager_;
    QString display_name_;
    QList<XWindow> covers_;
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// The real program, started on a desktop with a fresh home and APPDATA of its own.
class Program {
  public:
    explicit Program(XSession& session);
    // A second program on the first one's home and APPDATA.
    Program(XSession& session, const Program& same_folders);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void start(const QStringList& extra_environment = {});
    // Waits for the main window to show; null if it did not.
    XWindow wait_for_main_window();
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }
    QString home() const { return home_; }
    QString appdata() const { return appdata_; }
    QString appdata_folder() const { return appdata_ + QStringLiteral("/Pellomar"); }

  private:
    XSession& session_;
    std::unique_ptr<QTemporaryDir> folders_;
    QString home_;
    QString appdata_;
    QProcess process_;
};

} // namespace pellomar::test
