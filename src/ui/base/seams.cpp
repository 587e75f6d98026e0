#include "seams.h"

#include "idle_source.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <unordered_map>

namespace pellomar {

namespace {

QDateTime whole_seconds(QDateTime local) {
    const QTime time = local.time();
    local.setTime(QTime(time.hour(), time.minute(), time.second()));
    return local;
}

// Timers are kept by handle so that cancel() can find them; a fired or cancelled timer
// deletes itself.
struct TimerTable {
    TimerHandle next = 1;
    std::unordered_map<TimerHandle, QTimer*> pending;
    // Calls still pending when the application state goes are dropped with it.
    ~TimerTable() {
        for (const auto& [handle, timer] : pending)
            delete timer;
    }
};

} // namespace

Seams production_seams() {
    Seams seams;
    seams.clock.now_seconds = [] {
        return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    };
    seams.clock.local_now = [] { return whole_seconds(QDateTime::currentDateTime()); };
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    seams.clock.monotonic_seconds = [monotonic] {
        return static_cast<double>(monotonic->nsecsElapsed()) / 1e9;
    };

    auto table = std::make_shared<TimerTable>();
    seams.scheduler.after = [table](int ms, std::function<void()> callback) {
        const TimerHandle handle = table->next++;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Weak: the table owns the timer and the timer its slot, so a strong pointer here
        // would keep the table, and every pending timer, alive past the application state.
        QObject::connect(
            timer, &QTimer::timeout, timer,
            [weak = std::weak_ptr(table), handle, timer, callback = std::move(callback)] {
                if (const auto owner = weak.lock())
                    owner->pending.erase(handle);
                timer->deleteLater();
                callback();
            });
        table->pending.emplace(handle, timer);
        timer->start(ms);
        return handle;
    };
    seams.scheduler.every = [table](int ms, std::function<void()> callback) {
        const TimerHandle handle = table->next++;
        auto* timer = new QTimer;
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(callback));
        table->pending.emplace(handle, timer);
        timer->start(ms);
        return handle;
    };
    seams.scheduler.cancel = [table](TimerHandle handle) {
        const auto found = table->pending.find(handle);
        if (found == table->pending.end())
            return;
        found->second->stop();
        found->second->deleteLater();
        table->pending.erase(found);
    };

    seams.desktop.open_path = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    seams.desktop.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    seams.desktop.show_error = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        // Some desktop themes put an icon on dialog buttons; every other button here has none.
        box.button(QMessageBox::Ok)->setIcon(QIcon());
        box.exec();
    };
    seams.idle.input_idle_seconds = platform_idle_source();
    seams.desktop.choose_save_path = [](QWidget* parent, const QString& title,
                                        const QString& suggested_path, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, suggested_path, filter);
    };
    return seams;
}

} // namespace pellomar
