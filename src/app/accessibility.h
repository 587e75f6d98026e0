// What screen readers and keyboard users need of the main window beyond the standard widgets:
// names for the controls that show no text, the Tab order, Return on a focused button and a
// key into the menu bar.
#pragma once

namespace pellomar {

struct App;

// After the controls are built. Labels and buttons keep their texts as their names.
void make_main_window_accessible(App& app);

} // namespace pellomar
