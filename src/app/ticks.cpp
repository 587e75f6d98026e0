#include "ticks.h"

#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "guard.h"
#include "main_window.h"
#include "session_controller.h"
#include "time_away.h"

#include <QLabel>
#include <memory>
#include <optional>

namespace pellomar {

static_assert(TIMER_TICK_MS * TICKS_PER_CLOCK_STEP == CLOCK_TICK_MS);

void show_timer_text(App& app, const QString& text) {
    app.widgets.timer_label->setText(text);
    if (app.compact->compact_mode && app.compact->compact_timer_label)
        app.compact->compact_timer_label->setText(text);
}

void update_timer(App& app) {
    // Each step through the guard on its own: a failing total must not stop the timer.
    run_guarded(app, [&app] {
        if (const std::optional<QString> text = session_timer_text(app))
            show_timer_text(app, *text);
    });
    run_guarded(app, [&app] { notice_time_away(app); });
    run_guarded(app, [&app] { update_compact_total(app); });
}

void start_ticks(App& app) {
    update_timer(app);
    struct Schedule {
        TimerHandle handle = 0;
        unsigned count = 0;
    };
    auto schedule = std::make_shared<Schedule>();
    schedule->handle = app.seams.scheduler.every(TIMER_TICK_MS, [&app, schedule] {
        // The main window gone, the program is ending: no more ticks.
        if (!app.widgets.window) {
            app.seams.scheduler.cancel(schedule->handle);
            return;
        }
        if (++schedule->count % TICKS_PER_CLOCK_STEP == 0)
            run_guarded(app, [&app] { update_clock(app); });
        update_timer(app);
    });
}

} // namespace pellomar
