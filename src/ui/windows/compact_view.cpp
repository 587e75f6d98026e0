#include "compact_view.h"

#include "app_state.h"
#include "compact_state.h"
#include "event_binding.h"
#include "guard.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "look.h"
#include "placement.h"
#include "session_controller.h"
#include "session_note.h"
#include "session_state.h"
#include "statistics.h"
#include "statistics_labels.h"
#include "timer_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <exception>
#include <optional>

namespace pellomar {

namespace {

// Some Wayland compositors ignore positions that a program asks for; there the compositor
// moves the window itself while the button is held.
bool positions_refused() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QLabel* make_label(QWidget* parent, const QString& object_name, const QString& text, int points) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    label->setFont(calibri(points));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPoint global_point(const QMouseEvent& event) {
    return event.globalPosition().toPoint();
}

// The pointer's place inside the compact window: the pointer on the screen minus the window's
// corner, measured by the event itself, so a stale idea of where the window stands (below)
// cannot move it.
QPoint pointer_in_window(const App& app, const QMouseEvent& event) {
    const auto* label = static_cast<const QWidget*>(app.compact->compact_timer_label.data());
    return label->mapTo(app.compact->compact_window, event.position().toPoint());
}

// Under a reparenting window manager Qt may take a just-shown frameless window to stand at
// (0, 0): it asks the server for the window's place while handling its own configure event,
// which can fall after the manager has reparented the window into a frame not yet placed, and
// the manager sends no word once it has placed the frame where it was asked. Asking once more
// for the place the window already has brings that word.
void keep_asked_place(App& app, QWidget* window, QPoint asked) {
    new EventBinding(window, [&app, window, asked, done = false](QEvent& event) mutable {
        if (event.type() != QEvent::Move || done)
            return false;
        const QPoint wanted = app.compact->compact_position.value_or(asked);
        if (window->pos() != wanted) {
            done = true;
            window->move(wanted);
        }
        return false;
    });
}

// Only the timer label carries bindings; presses on the total label or the background pass.
void bind_timer_label(App& app, QLabel* label) {
    new EventBinding(label, [&app](QEvent& event) {
        // Qt reports the second press of a quick double press as a double click.
        const bool press =
            event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
        if (!press && event.type() != QEvent::MouseMove)
            return false;
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        run_guarded(app, [&] {
            if (press && mouse.button() == Qt::LeftButton) {
                if (positions_refused() && app.compact->compact_window &&
                    app.compact->compact_window->windowHandle())
                    app.compact->compact_window->windowHandle()->startSystemMove();
                else
                    compact_start_move(app, pointer_in_window(app, mouse));
            } else if (press && mouse.button() == Qt::RightButton) {
                show_compact_menu(app, global_point(mouse));
            } else if (!press && (mouse.buttons() & Qt::LeftButton)) {
                compact_move_window(app, global_point(mouse));
            }
        });
        return true;
    });
}

// A close request (Alt+F4 on the focused compact window) leads back to the full view instead:
// a compact window closed alone would leave the hidden main window out of reach.
void bind_close_request(App& app, QWidget* window) {
    new EventBinding(window, [&app](QEvent& event) {
        if (event.type() != QEvent::Close)
            return false;
        event.ignore();
        run_guarded(app, [&] { exit_compact_view(app); });
        return true;
    });
}

} // namespace

QPoint centred_compact_position(const QRect& area) {
    return centred_in_area(area, QSize(COMPACT_WIDTH, COMPACT_HEIGHT));
}

void enter_compact_view(App& app) {
    // 1, 2.
    if (app.compact->compact_mode || !app.widgets.window)
        return;
    app.compact->compact_mode = true;
    const QRect screen = available_area(app.widgets.window);

    // 3. Hidden, not destroyed: its widgets, status line and timers carry on.
    app.widgets.window->hide();

    // 4. A tool window has no taskbar button; as a child of the main window it ends with it.
    auto* window = new QWidget(app.widgets.window,
                               Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("compact_window"));
    window->setWindowTitle(QStringLiteral("Pellomar"));
    app.compact->compact_window = window;

    // 5. A remembered position is used as it stands, (0, 0) and off-screen ones included.
    window->setFixedSize(COMPACT_WIDTH, COMPACT_HEIGHT);
    const QPoint place = app.compact->compact_position ? *app.compact->compact_position
                                                       : centred_compact_position(screen);
    window->move(place);
    keep_asked_place(app, window, place);

    // 6.
    fill_background(window);

    // 7.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    app.compact->compact_timer_label =
        make_label(window, QStringLiteral("compact_timer_label"), ZERO_TIMER, 31);
    if (const std::optional<QString> text = session_timer_text(app))
        app.compact->compact_timer_label->setText(*text);
    layout->addWidget(app.compact->compact_timer_label, 0, Qt::AlignHCenter);

    // 8. The total is read last, once the window is complete (below).
    app.compact->compact_total_label =
        make_label(window, QStringLiteral("compact_total_label"), ZERO_TOTAL, 13);
    layout->addWidget(app.compact->compact_total_label, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // 9.
    bind_timer_label(app, app.compact->compact_timer_label);
    bind_close_request(app, window);

    window->show();
    // A failure here leaves a complete window with its way back to the full view.
    update_compact_total(app);
}

void update_compact_total(App& app) {
    if (!app.compact->compact_mode || !app.compact->compact_total_label)
        return;
    // The running log at a glance, so that a session under the wrong log is seen.
    if (app.compact->compact_window)
        app.compact->compact_window->setToolTip(
            app.session->running ? QStringLiteral("%1: running since %2")
                                       .arg(app.session->current_category,
                                            format_timestamp(app.session->start_label_time))
                                 : QString());
    QString text;
    try {
        text = total_text(compact_total_seconds(app));
    } catch (const std::exception&) {
        // The next tick tries again; the tick itself goes on.
        text = UNKNOWN_TOTAL;
    }
    app.compact->compact_total_label->setText(text);
}

qint64 compact_total_seconds(App& app) {
    // Trailing dots stay, unlike START's name.
    const QString name = typed_log_name(app.widgets.category_entry->text());
    if (name.isEmpty()) {
        // A total that lacks a log that could not be read is no total of all logs.
        const LogCache::FolderFigures folder =
            app.log_cache->folder_figures(app.storage.LOG_FOLDER);
        if (!folder.unread.empty())
            throw LogStoreError(folder.unread.front().reason);
        return folder.total;
    }
    // A name the rules refuse could reach outside the log folder: it names no log.
    const std::optional<QString> path = log_file_for_name(app.storage.LOG_FOLDER, name);
    return path ? calculate_total(*path, *app.log_cache) : 0;
}

void compact_start_move(App& app, const QPoint& pointer_in_window) {
    if (!app.compact->compact_window)
        return;
    app.compact->drag_x = pointer_in_window.x();
    app.compact->drag_y = pointer_in_window.y();
}

void compact_move_window(App& app, const QPoint& pointer) {
    if (!app.compact->compact_window)
        return;
    const QPoint corner(pointer.x() - app.compact->drag_x, pointer.y() - app.compact->drag_y);
    // Remembered first: the move event that move() may send reads it as the place asked for.
    app.compact->compact_position = corner;
    app.compact->compact_window->move(corner);
}

void show_compact_menu(App& app, const QPoint& pointer) {
    // 1.
    if (!app.compact->compact_mode || !app.compact->compact_window)
        return;
    // 2. Built afresh, so that its entries follow the session; the last one goes.
    if (app.compact->compact_menu)
        app.compact->compact_menu->deleteLater();
    auto* menu = new QMenu(app.compact->compact_window);
    menu->setObjectName(QStringLiteral("compact_menu"));
    menu->setTearOffEnabled(false);
    app.compact->compact_menu = menu;

    // 3.
    QAction* start = menu->addAction(QStringLiteral("▶ START"));
    start->setEnabled(!app.session->running);
    QObject::connect(start, &QAction::triggered, menu, guarded(app, start_timer));
    QAction* stop = menu->addAction(QStringLiteral("⏹ STOP"));
    stop->setEnabled(app.session->running);
    QObject::connect(stop, &QAction::triggered, menu, guarded(app, stop_timer));
    add_note_entry_to(app, menu);
    menu->addSeparator();
    QAction* full_view = menu->addAction(QStringLiteral("⬜ FULL VIEW"));
    QObject::connect(full_view, &QAction::triggered, menu, guarded(app, exit_compact_view));

    // 4.
    menu->popup(pointer);
}

void exit_compact_view(App& app) {
    // 1, 2.
    if (!app.compact->compact_mode)
        return;
    app.compact->compact_mode = false;

    // 3. Deleted later, not now: the menu entry that called this is one of its children.
    if (app.compact->compact_window) {
        app.compact->compact_window->hide();
        app.compact->compact_window->deleteLater();
    }
    app.compact->compact_window = nullptr;
    app.compact->compact_timer_label = nullptr;
    app.compact->compact_total_label = nullptr;
    app.compact->compact_menu = nullptr;

    // 4. Qt keeps a hidden window's place and size for its next show.
    if (!app.widgets.window)
        return;
    if (app.widgets.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        app.widgets.window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    app.widgets.window->show();
    app.widgets.window->activateWindow();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace pellomar
