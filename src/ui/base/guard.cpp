/*
 * Runs handlers so that what they throw stays inside, and sorts it: a LogStoreError goes to the
 * status line, anything else to qWarning. guarded() wraps a plain function for a later call and
 * run_tick() reschedules after its body, both by way of run_guarded(). The App is held by
 * reference in the closures, so it must outlive each slot and scheduled call made here.
 */
#include "guard.h"

#include "app_state.h"
#include "log_store_error.h"
#include "look.h"
#include "status_line.h"

#include <QtGlobal>
#include <exception>
#include <typeinfo>
#if defined(__GNUC__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

namespace pellomar {

namespace {

void report_failure(App& app, const QString& reason) {
    if (!app.widgets.window || !app.widgets.status_label)
        return;
    show_temporary_status(app, QStringLiteral("❌ ") + reason, REFUSED_COLOUR,
                          idle_or_ready_text(app));
}

// "std::runtime_error" rather than "St13runtime_error" where the compiler can say so.
QByteArray type_name(const std::type_info& type) {
#if defined(__GNUC__)
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free, not
    // delete.
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && readable)
        return QByteArray(readable.get());
#endif
    return QByteArray(type.name());
}

// A fault of the program, not of the files: nothing to tell the user, but never silent.
void report_unexpected(const QByteArray& type, const char* text) {
    qWarning("Pellomar: unexpected %s in a handler: %s", type.constData(), text);
}

} // namespace

void run_guarded(App& app, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const LogStoreError& error) {
        // Showing the failure can throw as well, and the handlers further down do not catch what
        // leaves a sibling catch block.
        try {
            report_failure(app, error.reason());
        } catch (...) {
        }
    } catch (const std::exception& error) {
        report_unexpected(type_name(typeid(error)), error.what());
    } catch (...) {
        report_unexpected("exception of an unknown type", "(no text)");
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
