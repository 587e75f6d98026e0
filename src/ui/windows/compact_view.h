// The compact view: a small borderless timer, always on top, that stands in for the hidden
// main window. Entering and leaving it, its share of the timer tick, dragging it by its timer
// label and its pop-up menu of START, STOP and FULL VIEW.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

namespace pellomar {

struct App;

inline constexpr int COMPACT_WIDTH = 270;
inline constexpr int COMPACT_HEIGHT = 85;

void enter_compact_view(App& app);
void exit_compact_view(App& app);

// The timer tick's step for the compact view: the compact total, through the log cache, which
// reads only the logs that changed. Never throws, so that a log folder that cannot be read
// leaves the tick running; the total shows unknown as the main window's does (UNKNOWN_TOTAL)
// until a later tick reads it.
void update_compact_total(App& app);

// Seconds behind the compact total, from the text of category_entry. Throws LogStoreError when
// the logs cannot be read, and when the total of all logs would lack one that cannot.
qint64 compact_total_seconds(App& app);

// The bindings of compact_timer_label. A press takes the pointer's place inside the compact
// window (the pointer on the screen minus the window's corner); the other positions are global.
void compact_start_move(App& app, const QPoint& pointer_in_window);
void compact_move_window(App& app, const QPoint& pointer);
void show_compact_menu(App& app, const QPoint& pointer);

// Where the first compact view of a run opens: the window centred in the screen's available
// area (centred_in_area), never above or left of it.
QPoint centred_compact_position(const QRect& area);

} // namespace pellomar
