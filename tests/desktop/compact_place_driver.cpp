// Enters and leaves the compact view again and again in an application of its own on the
// display it is given, and compares where Qt believes the compact window stands with where the
// X server has it, a while after each show. Prints what it saw; exits 1 if Qt was ever wrong.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <xcb/xcb.h>

namespace {

QPoint server_position(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto cookie = xcb_translate_coordinates(
        connection, static_cast<xcb_window_t>(window->winId()), screen->root, 0, 0);
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(connection, cookie, nullptr);
    const QPoint where = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-99999, -99999);
    free(reply);
    return where;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    pellomar::test::AppFixture fixture;
    pellomar::App& app = fixture.start();
    if (!QTest::qWaitForWindowExposed(app.widgets.window))
        return 2;
    int stale = 0;
    for (int round = 1; round <= rounds; ++round) {
        pellomar::enter_compact_view(app);
        QWidget* window = app.compact->compact_window;
        if (!QTest::qWaitForWindowExposed(window))
            return 2;
        // Long past the window manager's placing and any answer it gives.
        QTest::qWait(150);
        const QPoint believed = window->pos();
        const QPoint actual = server_position(window);
        if (believed != actual) {
            ++stale;
            std::printf("round %d: Qt has (%d, %d), the server (%d, %d)\n", round, believed.x(),
                        believed.y(), actual.x(), actual.y());
        }
        pellomar::exit_compact_view(app);
        QTest::qWait(20);
    }
    std::printf("%d shows of the compact window, %d with a stale position\n", rounds, stale);
    return stale == 0 ? 0 : 1;
}
