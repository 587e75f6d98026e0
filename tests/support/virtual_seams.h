// Virtual seams for tests: a clock and a scheduler that move only when the test says so, and
// a desktop that records what would have been opened or shown. No test waits for real time.
#pragma once

#include "seams.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace pellomar::test {

// 05-03-25 14:07:09 UTC and a quarter of a second.
QDateTime default_start();

class VirtualTime {
  public:
    explicit VirtualTime(const QDateTime& start = default_start());

    // Moves the scheduler and the clock forward by ms, running each call that comes due on
    // the way in the order of its due time (then of scheduling), with the clock at that time.
    void advance(qint64 ms);

    // Sets the wall clock alone, as when the user changes the system time; pending calls keep
    // their due times.
    void set_clock(const QDateTime& local);

    double now_seconds() const { return static_cast<double>(wall_ms_) / 1000.0; }
    // The clock that set_clock does not move: a sleep is set_clock ahead, then advance.
    double monotonic_seconds() const { return static_cast<double>(monotonic_ms_) / 1000.0; }
    QDateTime local_now() const; // whole seconds
    int pending() const { return static_cast<int>(calls_.size()); }
    void drop_pending() {
        calls_.clear();
        periods_.clear();
    }

    Clock clock();
    Scheduler scheduler();

  private:
    struct Key {
        qint64 due_ms;
        TimerHandle handle; // increasing: ties keep scheduling order
        bool operator<(const Key& other) const {
            return std::pair(due_ms, handle) < std::pair(other.due_ms, other.handle);
        }
    };
    qint64 wall_ms_;
    qint64 monotonic_ms_ = 0;
    TimerHandle next_handle_ = 1;
    std::map<Key, std::function<void()>> calls_;
    // Of the repeating calls: their period, while they are not cancelled.
    std::map<TimerHandle, qint64> periods_;
};

struct RecordingDesktop {
    struct Error {
        QString title;
        QString text;
    };
    QList<QString> opened_paths;
    QList<QUrl> opened_urls;
    QList<Error> errors;
    bool open_succeeds = true;
    // The save dialog's answer (empty: cancelled), and the suggested paths it was shown with.
    QString save_path;
    QList<QString> suggested_save_paths;

    Desktop desktop();
};

} // namespace pellomar::test
