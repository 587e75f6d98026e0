#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace pellomar {

namespace {

// One axis: wanted kept within [start, start + length - extent], start winning.
int kept_on_axis(int start, int length, int wanted, int extent) {
    return std::max(start, std::min(wanted, start + length - extent));
}

} // namespace

int floor_half(int n) {
    return n >= 0 ? n / 2 : (n - 1) / 2;
}

QPoint centred_in_area(const QRect& area, QSize frame_size) {
    return {area.x() + std::max(0, floor_half(area.width() - frame_size.width())),
            area.y() + std::max(0, floor_half(area.height() - frame_size.height()))};
}

QPoint kept_in_area(const QRect& area, QPoint wanted, QSize frame_size) {
    return {kept_on_axis(area.x(), area.width(), wanted.x(), frame_size.width()),
            kept_on_axis(area.y(), area.height(), wanted.y(), frame_size.height())};
}

QRect available_area(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize frame_size_of(const QWidget* widget, QSize size, const QWidget* like) {
    const auto frame_extra = [](const QWidget* window) {
        return window->frameGeometry().size() - window->size();
    };
    QSize extra = frame_extra(widget);
    if (extra == QSize(0, 0) && like)
        extra = frame_extra(like);
    return size + extra.expandedTo(QSize(0, 0));
}

void move_frame_to(QWidget* widget, QPoint corner, const QWidget* like) {
    // A native window made before its first show has its gravity fixed already: move() then
    // places its client area, and the window manager puts the frame above and left of it. Its
    // frame is not known until it is shown; a decorated window like it has the same. Only the
    // window made on the screen counts: a widget may hold its QWindow long before that (once
    // any sibling asked for a native window, Qt gives one to every later child), and until
    // then move() places the frame.
    const bool made_on_screen = widget->testAttribute(Qt::WA_WState_Created) &&
                                widget->windowHandle() && widget->windowHandle()->handle();
    const bool frame_unknown =
        made_on_screen && !widget->isVisible() && widget->geometry().topLeft() == widget->pos();
    if (frame_unknown && like)
        widget->move(corner + (like->geometry().topLeft() - like->pos()));
    else
        widget->move(corner);
}

} // namespace pellomar
