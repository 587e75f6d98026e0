/*
 * Keeps virtual time in two counters, wall and monotonic, and queues calls by monotonic due time.
 * The scheduler's functions fill the queue and advance runs it, moving both counters together,
 * while set_clock shifts the wall clock alone. The Clock, Scheduler and Desktop handed out capture
 * this, so the object they came from must outlive them and stay in place.
 */
#include "support/virtual_seams.h"

namespace pellomar::test {

// With the extra 250 ms, now_seconds() ends in .25 while local_now() still shows second 09.
QDateTime default_start() {
    return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 250), Qt::UTC);
}

VirtualTime::VirtualTime(const QDateTime& start) : wall_ms_(start.toMSecsSinceEpoch()) {}

void VirtualTime::advance(qint64 ms) {
    const qint64 target = monotonic_ms_ + ms;
    // The queue is looked at afresh each round, so calls added by a callback also run if due by
    // target. With a period of 400, advance(1000) runs at 400 and 800 and leaves 1200 queued. A
    // period must be above 0 for the loop to end.
    while (!calls_.empty() && calls_.begin()->first.due_ms <= target) {
        auto first = calls_.begin();
        wall_ms_ += first->first.due_ms - monotonic_ms_;
        monotonic_ms_ = first->first.due_ms;
        const Key key = first->first;
        // Taken out of the queue before it runs, because the callback may itself schedule, cancel
        // or drop calls.
        std::function<void()> call = std::move(first->second);
        calls_.erase(first);
        call();
        // Due a whole period after its last due time, unless the call cancelled itself.
        if (const auto period = periods_.find(key.handle); period != periods_.end())
            calls_.emplace(Key{key.due_ms + period->second, key.handle}, std::move(call));
    }
    wall_ms_ += target - monotonic_ms_;
    monotonic_ms_ = target;
}

void VirtualTime::set_clock(const QDateTime& local) {
    wall_ms_ = local.toMSecsSinceEpoch();
}

QDateTime VirtualTime::local_now() const {
    // Rounds down on either side of the epoch: 9250 gives 9000, and -250 gives -1000, where plain
    // division would give 0.
    const qint64 whole = wall_ms_ - ((wall_ms_ % 1000) + 1000) % 1000;
    return QDateTime::fromMSecsSinceEpoch(whole).toLocalTime();
}

Clock VirtualTime::clock() {
    return {[this] { return now_seconds(); }, [this] { return local_now(); },
            [this] { return monotonic_seconds(); }};
}

Scheduler VirtualTime::scheduler() {
    Scheduler scheduler;
    scheduler.after = [this](int ms, std::function<void()> callback) {
        const TimerHandle handle = next_handle_++;
        calls_.emplace(Key{monotonic_ms_ + ms, handle}, std::move(callback));
        return handle;
    };
    scheduler.every = [this](int ms, std::function<void()> callback) {
        const TimerHandle handle = next_handle_++;
        periods_.emplace(handle, qint64(ms));
        calls_.emplace(Key{monotonic_ms_ + ms, handle}, std::move(callback));
        return handle;
    };
    scheduler.cancel = [this](TimerHandle handle) {
        // Erasing the period is what stops a repeating call that cancels itself: while running it
        // is not in calls_, and advance requeues it only if its period remains.
        periods_.erase(handle);
        for (auto it = calls_.begin(); it != calls_.end(); ++it) {
            if (it->first.handle == handle) {
                calls_.erase(it);
                return;
            }
        }
    };
    return scheduler;
}

Desktop RecordingDesktop::desktop() {
    Desktop desktop;
    // open_succeeds is read at each call, so a test can change the answer after handing the
    // desktop over.
    desktop.open_path = [this](const QString& path) {
        opened_paths.append(path);
        return open_succeeds;
    };
    desktop.open_url = [this](const QUrl& url) {
        opened_urls.append(url);
        return open_succeeds;
    };
    desktop.show_error = [this](QWidget*, const QString& title, const QString& text) {
        errors.append({title, text});
    };
    desktop.choose_save_path = [this](QWidget*, const QString&, const QString& suggested,
                                      const QString&) {
        suggested_save_paths.append(suggested);
        return save_path;
    };
    return desktop;
}

} // namespace pellomar::test
