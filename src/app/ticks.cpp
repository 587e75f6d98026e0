#include "ticks.h"

#include "compact_view.h"
#include "guard.h"
#include "session_controller.h"
#include "time_away.h"

namespace pellomar {

void update_timer(App& app) {
    run_tick(app, TIMER_TICK_MS, update_timer, [&app] {
        update_session_timer(app);
        notice_time_away(app);
        update_compact_total(app);
    });
}

} // namespace pellomar
