/*
 * Offers the parent widget's events to handler_ through an event filter; a true result stops the
 * event before the widget sees it.
 */
#include "event_binding.h"

#include <QWidget>

namespace pellomar {

EventBinding::EventBinding(QWidget* widget, Handler handler)
    : QObject(widget), handler_(std::move(handler)) {
    widget->installEventFilter(this);
}

bool EventBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && handler_(*event))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace pellomar
