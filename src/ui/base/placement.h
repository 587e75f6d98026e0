// Where a window goes on the screen: inside the area the taskbar and panels leave
// (availableGeometry), never with its frame above or left of it. Positions are the frame's
// top-left corner, as move() and pos() take them.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace pellomar {

// Half of n rounded down, also when negative.
int floor_half(int n);

// The corner that centres a frame of frame_size in area; one larger than the area keeps its
// left or top edge at the area's.
QPoint centred_in_area(const QRect& area, QSize frame_size);

// The corner nearest to wanted that keeps the frame inside area; where it cannot fit, its left
// or top edge stays at the area's, so the title bar and the start of every row stay in reach.
QPoint kept_in_area(const QRect& area, QPoint wanted, QSize frame_size);

// The available area of the screen the widget is on (the primary screen for none).
QRect available_area(const QWidget* widget);

// The widget's size with the frame the window manager gives it once shown; before that, the
// frame of `like` (a window that has one) stands in, or none.
QSize frame_size_of(const QWidget* widget, QSize size, const QWidget* like = nullptr);

// Moves a top-level widget so that its frame's corner is at corner, also for one whose native
// window exists but has never been shown: its frame, not known yet, is taken to be like's.
void move_frame_to(QWidget* widget, QPoint corner, const QWidget* like);

} // namespace pellomar
