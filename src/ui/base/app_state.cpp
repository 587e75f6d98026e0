/*
 * Builds App with its LogCache and deletes the main window at its end.
 */
#include "app_state.h"

#include "log_cache.h"

namespace pellomar {

App::App(Seams seams_in) : log_cache(std::make_unique<LogCache>()), seams(std::move(seams_in)) {}

App::~App() {
    delete widgets.window;
}

} // namespace pellomar
