/*
 * Builds the one main window and stores its widgets in app.widgets, where other code finds them to
 * connect handlers or change their text. build_main_window goes step by step: resources, logo,
 * window, menu bar, then the central widget with its controls. The window has to be stored before
 * the menu bar is built, because build_menu_bar takes it from app.widgets. The actions made here
 * do nothing until they are connected elsewhere. Whether the window may close is decided by a
 * callback, and update_clock needs the finished label.
 */
#include "main_window.h"

#include "accessibility.h"
#include "app_state.h"
#include "controls.h"
#include "guard.h"
#include "look.h"
#include "placement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

// Outside any namespace, as Q_INIT_RESOURCE requires. The images live in the static app
// library, whose resource initialiser the linker would otherwise drop.
static void init_resources() {
    // The flag makes a repeated call return at once, so the images are registered a single time.
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(pellomar);
}

namespace pellomar {

namespace {

// The menu owns the action, so the returned pointer is good only while the menu lives.
QAction* add_action(QMenu* menu, const QString& object_name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(object_name);
    action->setFont(calibri(12));
    return action;
}

QMenu* add_menu(QMenuBar* menu_bar, const QString& object_name, const QString& title) {
    QMenu* menu = menu_bar->addMenu(title);
    menu->setObjectName(object_name);
    set_menu_look(menu);
    return menu;
}

// QMainWindow::menuBar() creates the bar on its first call and hands the same one back afterwards.
void build_menu_bar(App& app) {
    app.widgets.menu_bar = app.widgets.window->menuBar();
    app.widgets.menu_bar->setObjectName(QStringLiteral("menu_bar"));
    app.widgets.menu_bar->setFont(calibri(12));
    // Keeps the bar inside the window even where the desktop offers a global menu bar, as macOS
    // does.
    app.widgets.menu_bar->setNativeMenuBar(false);

    app.widgets.view_menu =
        add_menu(app.widgets.menu_bar, QStringLiteral("view_menu"), QStringLiteral("View"));
    app.widgets.refresh_table_action =
        add_action(app.widgets.view_menu, QStringLiteral("refresh_table_action"),
                   QStringLiteral("Refresh Table 🔄"));
    app.widgets.report_action = add_action(app.widgets.view_menu, QStringLiteral("report_action"),
                                           QStringLiteral("Report 📊"));
    app.widgets.view_menu->addSeparator();
    app.widgets.compact_view_action =
        add_action(app.widgets.view_menu, QStringLiteral("compact_view_action"),
                   QStringLiteral("Compact View ↓"));

    app.widgets.help_menu =
        add_menu(app.widgets.menu_bar, QStringLiteral("help_menu"), QStringLiteral("Help"));
    app.widgets.quick_start_action =
        add_action(app.widgets.help_menu, QStringLiteral("quick_start_action"),
                   QStringLiteral("Quick Start 🚀"));
    app.widgets.view_readme_action =
        add_action(app.widgets.help_menu, QStringLiteral("view_readme_action"),
                   QStringLiteral("View Readme 📄"));
    app.widgets.help_menu->addSeparator();
    app.widgets.report_issue_action =
        add_action(app.widgets.help_menu, QStringLiteral("report_issue_action"),
                   QStringLiteral("Report an issue ⚠️"));
}

} // namespace

// With no callback set the window simply closes. A callback that returns false gets the event
// ignored, and Qt then leaves the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_requested && !close_requested())
        event->ignore();
    else
        event->accept();
}

MainWindow& build_main_window(App& app) {
    init_resources();
    // 95 × 95 logical pixels, drawn at the screen's density so that it stays sharp at 200 %.
    const qreal density = qApp->devicePixelRatio();
    // Scaled to physical pixels: at a density of 2 the box is 190 × 190, which the ratio set below
    // turns back into 95 × 95 on the layout.
    app.widgets.logo_photo =
        QPixmap(resource_path(QStringLiteral("logo.png")))
            .scaled(QSize(95, 95) * density, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    app.widgets.logo_photo.setDevicePixelRatio(density);
    // Made without a parent, so no other Qt object deletes it; the central widget is its child and
    // goes with it.
    auto* window = new MainWindow;
    app.widgets.window = window;
    window->setObjectName(QStringLiteral("window"));
    window->setWindowTitle(QStringLiteral("Pellomar"));
    window->setWindowIcon(QIcon(resource_path(QStringLiteral("icon.ico"))));

    build_menu_bar(app);
    auto* central = new QWidget(window);
    central->setObjectName(QStringLiteral("central"));
    fill_background(central);
    window->setCentralWidget(central);
    build_controls(app, central);
    make_main_window_accessible(app);

    window->setFixedSize(MAIN_WIDTH, MAIN_HEIGHT);
    // Centred in the area the taskbar leaves; on a screen too small for it (200 % on
    // 1920 × 1080) the title bar stays on the screen and the rest goes below.
    window->move(centred_in_area(available_area(nullptr),
                                 frame_size_of(window, QSize(MAIN_WIDTH, MAIN_HEIGHT))));
    return *window;
}

// In Qt's format MM is the month and mm the minutes: the 5th of March at 9:07:02 starts with
// "05-03-" and ends with "09:07:02". The time comes from the clock in app.seams, so replacing that
// clock changes the label too.
void update_clock(App& app) {
    app.widgets.bottom_datetime_label->setText(
        app.seams.clock.local_now().toString(QStringLiteral("dd-MM-yyyy  |  HH:mm:ss")));
}

} // namespace pellomar
