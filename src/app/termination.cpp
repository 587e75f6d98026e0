#include "termination.h"

#include "app_state.h"
#include "autosave.h"
#include "guard.h"

namespace pellomar {

void end_on_termination_signal(App& app) {
    // Up to the second, so the next start recovers all of it.
    end_on_termination_signal(app.widgets.window,
                              [&app] { run_guarded(app, [&app] { write_autosave(app); }); });
    restart_after_update();
}

} // namespace pellomar
