#include "time_away.h"

#include "app_state.h"
#include "duration_text.h"
#include "guard.h"
#include "look.h"
#include "message_window.h"
#include "session_controller.h"
#include "session_state.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace pellomar {

namespace {

const QString YELLOW = QStringLiteral("#DADA08");
const QString SKY = QStringLiteral("#87CEEB");

QString clock_text(double seconds) {
    return local_time_at(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// Called while no session runs, so that the next session's first tick finds no earlier reading and
// merely stores its own.
void forget_clocks(App& app) {
    app.away->last_tick_seconds.reset();
    app.away->last_tick_monotonic.reset();
    app.away->idle_from.reset();
}

// The label as tall as its lines at its width, and the window as tall as what it holds: a
// label laid out before its text came keeps the height of one empty line.
void fit_to_text(QDialog* window, QLabel* label) {
    label->setFixedHeight(label->heightForWidth(label->width()));
    window->layout()->activate();
    window->setFixedSize(AWAY_WINDOW_WIDTH,
                         std::max(AWAY_WINDOW_HEIGHT, window->layout()->sizeHint().height()));
}

void fill_texts(App& app) {
    QDialog* window = app.away->away_window;
    auto* label = window->findChild<QLabel*>(QStringLiteral("away_label"));
    const QString from = clock_text(app.away->away_from);
    // A log name made by hand may be hundreds of characters long: it gives up its middle.
    const QString name = label->fontMetrics().elidedText(app.session->current_category,
                                                         Qt::ElideMiddle, label->width());
    label->setText(QStringLiteral("You were away from %1 to %2 (%3) while %4 ran.")
                       .arg(from, clock_text(app.away->away_to),
                            format_time(app.away->away_to - app.away->away_from), name));
    window->findChild<QPushButton*>(QStringLiteral("away_stop_button"))
        ->setText(QStringLiteral("STOP AT %1").arg(from));
    // "&&" shows one "&".
    window->findChild<QPushButton*>(QStringLiteral("away_stop_start_button"))
        ->setText(QStringLiteral("STOP AT %1 && START AGAIN").arg(from));
    fit_to_text(window, label);
}

// Over whichever view shows: the compact view keeps the main window hidden, and stays on top.
void place_over_view(App& app, MessageWindow* window) {
    QWidget* compact = app.away->compact_shown ? app.away->compact_shown() : nullptr;
    const QSize size = window->size();
    if (!compact) {
        center_window_on_main(app, window, size.width(), size.height());
        return;
    }
    QPoint at = centered_position(compact->pos(), compact->size(), size);
    if (const QScreen* screen = compact->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
        at.setY(
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    }
    window->move(at);
    window->show();
}

void show_away_window(App& app) {
    QWidget* compact = app.away->compact_shown ? app.away->compact_shown() : nullptr;
    auto* window = new MessageWindow(compact ? compact : app.widgets.window.data());
    window->setObjectName(QStringLiteral("away_window"));
    window->setWindowTitle(AWAY_TITLE);
    if (compact)
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    fill_background(window);
    window->setWindowIcon(QIcon(resource_path(QStringLiteral("icon.ico"))));
    window->setWindowModality(Qt::ApplicationModal);
    window->setFocusPolicy(Qt::StrongFocus);
    // Closing it keeps the time: nothing changes unless the user chooses.
    window->on_close_request = [&app] { run_guarded(app, [&] { keep_time_away(app); }); };
    app.away->away_window = window;

    // Complete with its texts before it is sized and shown.
    QLabel* label = add_message_label(window, QString(), calibri(14, true), 22, 12);
    label->setObjectName(QStringLiteral("away_label"));
    label->setWordWrap(true);
    label->setFixedWidth(AWAY_WINDOW_WIDTH - 40);
    auto* dont_ask = new QCheckBox(QStringLiteral("Don't ask again for this session"), window);
    dont_ask->setObjectName(QStringLiteral("away_dont_ask"));
    dont_ask->setFont(calibri(11));
    add_centered(window, dont_ask, 0, 12);
    QHBoxLayout* row = add_button_row(window, 0, 10);
    QPushButton* keep =
        message_button(window, QStringLiteral("away_keep_button"), QStringLiteral("KEEP THE TIME"),
                       calibri(11, true), 14, GO_GREEN);
    QPushButton* stop = message_button(window, QStringLiteral("away_stop_button"), QString(),
                                       calibri(11, true), 16, YELLOW);
    QPushButton* again = message_button(window, QStringLiteral("away_stop_start_button"), QString(),
                                        calibri(11, true), 28, SKY);
    add_to_row(row, keep, 6);
    add_to_row(row, stop, 6);
    add_to_row(row, again, 6);
    finish_message_window(window);
    fill_texts(app);
    place_over_view(app, window);
    on_click(app, keep, [&app] { keep_time_away(app); });
    on_click(app, stop, [&app] { stop_at_time_away(app, false); });
    on_click(app, again, [&app] { stop_at_time_away(app, true); });
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
}

// One window at a time: a later time away while it shows makes the asked time longer.
void away_between(App& app, double from, double to, double at_least) {
    // Time before the session's start does not count. With a last tick at 700, a start at 1000 and
    // now at 1200, 200 seconds remain, too few for a sleep. The caller must have made sure that
    // start_time is set.
    from = std::max(from, *app.session->start_time);
    if (to - from < at_least || app.away->not_asking_for == app.session->start_time)
        return;
    if (app.away->away_window) {
        // The joined span also takes in the time between the two: 1000 to 1400 and 2000 to 2600
        // become 1000 to 2600.
        app.away->away_from = std::min(app.away->away_from, from);
        app.away->away_to = std::max(app.away->away_to, to);
        fill_texts(app);
        return;
    }
    app.away->away_from = from;
    app.away->away_to = to;
    show_away_window(app);
}

// Take a sleep of 600 seconds between ticks half a second apart. If the monotonic clock stood
// still, the gaps are 600.5 and 0.5 and their difference passes the limit; if it ran on, both are
// 600.5 and the smaller one passes.
void notice_sleep(App& app, double now, double monotonic) {
    if (app.away->last_tick_seconds && app.away->last_tick_monotonic) {
        const double wall_gap = now - *app.away->last_tick_seconds;
        const double monotonic_gap = monotonic - *app.away->last_tick_monotonic;
        // A monotonic clock that stood still while the computer slept, or one that counted the
        // sleep as a late tick.
        if (wall_gap - monotonic_gap >= AWAY_SLEEP_SECONDS ||
            std::min(wall_gap, monotonic_gap) >= AWAY_SLEEP_SECONDS)
            away_between(app, *app.away->last_tick_seconds, now, AWAY_SLEEP_SECONDS);
    }
    // Stored whatever the outcome, so that the same gap is not reported again on the next tick.
    app.away->last_tick_seconds = now;
    app.away->last_tick_monotonic = monotonic;
}

void notice_idle(App& app, double now) {
    if (!app.seams.idle.input_idle_seconds)
        return;
    const std::optional<double> idle = app.seams.idle.input_idle_seconds();
    if (!idle)
        return;
    if (*idle >= AWAY_IDLE_SECONDS) {
        // With now at 5000 and 900 seconds idle, the stretch began at 4100. Later ticks can only
        // move that start earlier.
        const double since = now - *idle;
        app.away->idle_from = app.away->idle_from ? std::min(*app.away->idle_from, since) : since;
        return;
    }
    if (!app.away->idle_from)
        return;
    // Input again: back at the moment of that input.
    const double from = *app.away->idle_from;
    // Cleared first, so one stretch is reported once. Input seen at 6000 with 0.2 seconds idle
    // gives a span from 4100 to 5999.8.
    app.away->idle_from.reset();
    away_between(app, from, now - *idle, AWAY_IDLE_SECONDS);
}

void close_away_window(App& app) {
    MessageWindow* window = app.away->away_window;
    if (!window)
        return;
    const auto* dont_ask = window->findChild<QCheckBox*>(QStringLiteral("away_dont_ask"));
    // Keeping the start time instead of a flag limits the choice to this session: a later start
    // differs and is asked about again.
    if (dont_ask && dont_ask->isChecked() && app.session->start_time)
        app.away->not_asking_for = app.session->start_time;
    app.away->away_window = nullptr;
    // An answer is input: a stretch without input that began before it (a sleep the idle
    // time counts too) is over and already asked about.
    app.away->idle_from.reset();
    window->close_window();
}

} // namespace

void notice_time_away(App& app) {
    // With a stop chosen and not stored yet, the time from here on is dropped or belongs to the
    // session started again: nothing to ask about.
    if (!app.session->running || !app.session->start_time || app.session->chosen_stop) {
        forget_clocks(app);
        return;
    }
    const double now = app.seams.clock.now_seconds();
    // Without a monotonic clock only a late tick can show a sleep.
    const double monotonic =
        app.seams.clock.monotonic_seconds ? app.seams.clock.monotonic_seconds() : now;
    notice_sleep(app, now, monotonic);
    notice_idle(app, now);
}

void keep_time_away(App& app) {
    close_away_window(app);
}

void stop_at_time_away(App& app, bool start_again) {
    const double stop_seconds = app.away->away_from;
    const double back_seconds = app.away->away_to;
    close_away_window(app);
    if (!app.session->start_time)
        return;
    stop_session_at(app, stop_seconds, local_time_at(stop_seconds));
    // STOP that could not store the session leaves it running, its reason on the status line;
    // the answer stays, and the next STOP stores the session up to it.
    if (app.session->start_time) {
        app.session->chosen_stop =
            ChosenStop{stop_seconds, start_again ? std::optional(back_seconds) : std::nullopt};
        return;
    }
    if (start_again)
        start_session_at(app, back_seconds);
}

} // namespace pellomar
