// The one guard around everything Qt calls (button and menu commands, bindings, scheduled
// calls): no exception reaches the event loop. A log store failure is shown on the status line
// as "❌ {reason}"; anything else is written to the error output with its type and text, and
// the event loop goes on. A tick's guard schedules its successor
// whatever happened.
#pragma once

#include <functional>

namespace pellomar {

struct App;

void run_guarded(App& app, const std::function<void()>& handler);

// For connect(): a slot that runs handler(app) through the guard.
std::function<void()> guarded(App& app, void (*handler)(App&));

// One tick: body through the guard, then `self` scheduled again in ms. Once the main window is
// gone the program is ending, and the tick neither runs nor comes back.
void run_tick(App& app, int ms, void (*self)(App&), const std::function<void()>& body);

} // namespace pellomar
