// An application for one test: a temporary home and APPDATA, the virtual clock, scheduler and
// desktop, and start-up run as the program runs it. Helpers write log files from literals and
// drive the real widgets.
#pragma once

#include "app_state.h"
#include "support/virtual_seams.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QWidget;

namespace pellomar::test {

class AppFixture {
  public:
    // Points HOME and APPDATA at fresh temporary folders; start() builds the application.
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    // Start-up, steps 1 to 10, with the virtual seams.
    App& start();
    App& app() { return *app_; }
    // The application ends as a crash would end it (no question asked, nothing saved, its
    // pending calls dropped) and a fresh one starts on the same folders.
    App& restart();

    QString home() const { return home_.path(); }
    QString appdata() const { return appdata_.path(); }
    // Where the application keeps its logs, known before start().
    QString log_folder() const;
    QString log_path(const QString& name) const;

    // A log file (or any file of the log folder) with exactly these bytes.
    void write_log(const QString& file_name, const QByteArray& bytes) const;
    QByteArray read_log(const QString& name) const;

    // Text typed into a widget one key event per character; emoji included.
    static void type(QWidget* widget, const QString& text);
    static void click(QWidget* button);

    VirtualTime time;
    RecordingDesktop desktop;
    // The platform's idle time, faked: none until a test turns it on; then it grows with the
    // virtual monotonic clock from the last input().
    bool idle_source = false;
    void input() { last_input_ = time.monotonic_seconds(); }

  private:
    QTemporaryDir home_;
    QTemporaryDir appdata_;
    QByteArray saved_home_;
    QByteArray saved_appdata_;
    std::unique_ptr<App> app_;
    double last_input_ = 0;
};

} // namespace pellomar::test
