/*
 * Gives the application state its default-made parts and takes over the seams.
 */
#include "app_state.h"

#include "compact_state.h"
#include "log_cache.h"
#include "session_state.h"
#include "table_state.h"

namespace pellomar {

App::App(Seams seams_in)
    : session(std::make_unique<SessionState>()), compact(std::make_unique<CompactViewState>()),
      away(std::make_unique<AwayState>()), table(std::make_unique<SessionTableState>()),
      log_cache(std::make_unique<LogCache>()), seams(std::move(seams_in)) {}

App::~App() {
    // The body runs before the members are destroyed, so the window goes first.
    delete widgets.window;
}

} // namespace pellomar
