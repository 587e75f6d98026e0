// The one place where the handlers meet the main window's controls and menu entries.
#pragma once

namespace pellomar {

struct App;

void connect_handlers(App& app);

} // namespace pellomar
