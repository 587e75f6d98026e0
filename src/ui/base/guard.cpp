#include "guard.h"

#include "app_state.h"
#include "log_store_error.h"
#include "look.h"
#include "status_line.h"

#include <QLineEdit>
#include <exception>

namespace pellomar {

namespace {

void report_failure(App& app, const QString& reason) {
    if (!app.widgets.window || !app.widgets.status_label || !app.widgets.category_entry)
        return;
    show_temporary_status(app, QStringLiteral("❌ ") + reason, REFUSED_COLOUR,
                          idle_or_ready_text(app));
}

} // namespace

void run_guarded(App& app, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const LogStoreError& error) {
        try {
            report_failure(app, error.reason());
        } catch (...) {
        }
    } catch (...) {
        // Nothing else has a message of its own; the event loop goes on.
    }
}

std::function<void()> guarded(App& app, void (*handler)(App&)) {
    return [&app, handler] { run_guarded(app, [&] { handler(app); }); };
}

void run_tick(App& app, int ms, void (*self)(App&), const std::function<void()>& body) {
    if (!app.widgets.window)
        return;
    run_guarded(app, body);
    try {
        app.seams.scheduler.after(ms, [&app, self] { self(app); });
    } catch (...) {
    }
}

} // namespace pellomar
