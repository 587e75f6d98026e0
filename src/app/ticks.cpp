#include "ticks.h"

#include "compact_view.h"
#include "guard.h"
#include "session_controller.h"

namespace pellomar {

void update_timer(App& app) {
    run_tick(app, TIMER_TICK_MS, update_timer, [&app] {
        update_session_timer(app);
        update_compact_total(app);
    });
}

} // namespace pellomar
