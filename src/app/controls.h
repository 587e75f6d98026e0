// The controls of the main window, top to bottom: the log name band with the logo, the timer
// and status line, the row of buttons, the session table and the bottom band.
#pragma once

#include <Qt>

class QWidget;

namespace pellomar {

struct App;

// The entry's right-button binding while it is unlocked: its own menu, show_entry_menu.
inline constexpr Qt::ContextMenuPolicy ENTRY_MENU_POLICY = Qt::CustomContextMenu;

// Builds every control into the central widget and stores each in the application state.
void build_controls(App& app, QWidget* central);

} // namespace pellomar
