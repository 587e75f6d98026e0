// The three seams between Pellomar and the outside world: the clock, the scheduler of one-shot
// calls and the desktop (opening files and links, the error box). Everything that reads the
// time, waits or launches something goes through these, so tests can run on virtual ones.
#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

class QWidget;

namespace pellomar {

struct Clock {
    // Seconds since the epoch, with fractions.
    std::function<double()> now_seconds;
    // The local date and time, fractions of a second dropped.
    std::function<QDateTime()> local_now;
};

using TimerHandle = std::uint64_t;

struct Scheduler {
    // Calls the callback once, ms milliseconds from now, on the event loop.
    std::function<TimerHandle(int ms, std::function<void()> callback)> after;
    // Drops a pending call; a handle that already fired or was cancelled is ignored.
    std::function<void(TimerHandle)> cancel;
};

struct Desktop {
    // Opens a local file or folder with its associated application.
    std::function<bool(const QString& path)> open_path;
    // Hands a web address or a mailto link to the default browser or mail program.
    std::function<bool(const QUrl& url)> open_url;
    // The system's error box with one OK button; returns when it is dismissed.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_error;
    // Asks where to save a file, starting at suggested_path; empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested_path,
                          const QString& filter)>
        choose_save_path;
};

struct Seams {
    Clock clock;
    Scheduler scheduler;
    Desktop desktop;
};

// QDateTime, precise QTimers and QDesktopServices.
Seams production_seams();

} // namespace pellomar
