#include "status_line.h"

#include "app_state.h"
#include "guard.h"
#include "log_file.h"
#include "log_name.h"
#include "look.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace pellomar {

namespace {

void show_status(App& app, const QString& text, const QString& colour) {
    QPalette palette = app.widgets.status_label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    app.widgets.status_label->setPalette(palette);
    app.widgets.status_label->setText(text);
}

void restore_status(App& app, const QString& return_text, const QString& return_colour) {
    app.status.status_after_id.reset();
    if (!app.widgets.window)
        return;
    if (app.session.running)
        show_status(app, running_status_text(app), QStringLiteral("black"));
    else
        show_status(app, return_text, return_colour);
}

} // namespace

QString idle_or_ready_text(const App& app) {
    return typed_log_name(app.widgets.category_entry->text()).isEmpty() ? IDLE_TEXT : READY_TEXT;
}

QString running_status_text(const App& app) {
    return QStringLiteral("Session started ") + format_timestamp(app.session.start_label_time);
}

void set_main_status(App& app, MainStatus state) {
    switch (state) {
    case MainStatus::idle:
        show_status(app, IDLE_TEXT, QStringLiteral("black"));
        break;
    case MainStatus::ready:
        show_status(app, READY_TEXT, QStringLiteral("black"));
        break;
    case MainStatus::not_found:
        show_status(app,
                    QStringLiteral("❌ Log file not found! Check the name or press START to "
                                   "create a new log"),
                    NOTICE_COLOUR);
        break;
    case MainStatus::running:
        show_status(app, running_status_text(app), QStringLiteral("black"));
        break;
    }
}

void show_temporary_status(App& app, const QString& message, const QString& colour,
                           const QString& return_text, const QString& return_colour) {
    if (app.status.status_after_id)
        app.seams.scheduler.cancel(*app.status.status_after_id);
    show_status(app, message, colour);
    app.status.status_after_id =
        app.seams.scheduler.after(TEMPORARY_STATUS_MS, [&app, return_text, return_colour] {
            run_guarded(app, [&] { restore_status(app, return_text, return_colour); });
        });
}

} // namespace pellomar
