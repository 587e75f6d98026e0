// One call from the event loop, ms from now, for a test that must act while a modal box or a
// nested loop runs. QTimer::singleShot with a lambda would do, but clang 14's analyzer takes
// its slot object for a leak; a timer owned by the context object is plain to it.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

namespace pellomar::test {

// The call is dropped with the context, as QTimer::singleShot's would be.
inline void call_later(QObject* context, int ms, std::function<void()> call) {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, call = std::move(call)] {
        timer->deleteLater();
        call();
    });
    timer->start(ms);
}

} // namespace pellomar::test
