// The seams between Pellomar and the outside world: the clock, the scheduler of one-shot and
// repeating calls, the desktop (opening files and links, the error box) and the user's idle
// time. Everything that reads the time, waits or launches something goes through these, so
// tests can run on virtual ones.
#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace pellomar {

struct Clock {
    // Seconds since the epoch, with fractions.
    std::function<double()> now_seconds;
    // The local date and time, fractions of a second dropped.
    std::function<QDateTime()> local_now;
    // Seconds on a clock that only ever moves forward and is never set; it may stand still
    // while the computer sleeps. Unset: time away is seen only as a gap between ticks.
    std::function<double()> monotonic_seconds;
};

using TimerHandle = std::uint64_t;

struct Scheduler {
    // Calls the callback once, ms milliseconds from now, on the event loop.
    std::function<TimerHandle(int ms, std::function<void()> callback)> after;
    // Calls the callback every ms milliseconds until cancelled, each call due a whole period
    // after the one before, however late that one ran: a repeating schedule does not drift.
    std::function<TimerHandle(int ms, std::function<void()> callback)> every;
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

struct IdleSource {
    // Seconds since the last keyboard or pointer input, where the platform can say; unset, or
    // nullopt at a call, where it cannot.
    std::function<std::optional<double>()> input_idle_seconds;
};

struct Seams {
    Clock clock;
    Scheduler scheduler;
    Desktop desktop;
    IdleSource idle;
};

// QDateTime and QElapsedTimer, precise QTimers, QDesktopServices and the platform's idle time.
Seams production_seams();

} // namespace pellomar
