// The one place where the handlers meet the main window's controls and menu entries.
#pragma once

namespace pellomar {

struct App;
class MainWindow;

void connect_handlers(App& app, MainWindow& window);

} // namespace pellomar
