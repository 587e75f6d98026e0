// Start-up in its fixed order, the event loop, and the main window's close request.
#pragma once

#include "seams.h"
#include "storage.h"

#include <memory>

namespace pellomar {

struct App;

// Every start-up step before the event loop, with the given seams and locations. The
// returned application shows its main window.
std::unique_ptr<App> start_up(Seams seams, const StorageLocations& locations);

// The program: locations from the environment, start-up, the event loop until the main window
// is gone. Non-zero when the program cannot start (on Windows without APPDATA).
int run(Seams seams);

// The main window's close request; true lets the window close.
bool on_close_request(App& app);

} // namespace pellomar
