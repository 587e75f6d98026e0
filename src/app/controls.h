// The controls of the main window, top to bottom: the log name band with the logo, the timer
// and status line, the row of buttons, the session table and the bottom band.
#pragma once

class QWidget;

namespace pellomar {

struct App;

// Builds every control into the central widget and stores each in the application state.
void build_controls(App& app, QWidget* central);

} // namespace pellomar
