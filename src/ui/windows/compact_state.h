// The compact view's part of the application state.
#pragma once

#include "app_state.h"

#include <QLabel>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace pellomar {

struct CompactViewState { // compact_view
    bool compact_mode = false;
    QPointer<QWidget> compact_window;
    QPointer<QLabel> compact_timer_label;
    QPointer<QLabel> compact_total_label;
    QPointer<QMenu> compact_menu;
    std::optional<QPoint> compact_position;
    int drag_x = 0;
    int drag_y = 0;
};

} // namespace pellomar
