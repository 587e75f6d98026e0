// Opens the "Pellomar Away" window in an application of its own on the display it is given: a
// session runs, then the virtual clock jumps two hours as a sleep does. Prints where the
// window's message label stands on the screen, "label X Y WIDTH HEIGHT", and keeps the window
// up until it is killed, so that the test can look at what the X server shows.
#include "app_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    pellomar::test::AppFixture fixture;
    pellomar::App& app = fixture.start();
    if (!QTest::qWaitForWindowExposed(app.widgets.window))
        return 2;
    pellomar::test::start_session(app, QStringLiteral("Project"));
    fixture.time.advance(600'000);
    fixture.time.set_clock(fixture.time.local_now().addSecs(7200).addMSecs(250));
    fixture.time.advance(500);
    auto* window = app.widgets.window->findChild<QDialog*>(QStringLiteral("away_window"));
    if (!window || !QTest::qWaitForWindowExposed(window))
        return 3;
    // Long past the window manager's placing and the first paint.
    QTest::qWait(300);
    const auto* label = window->findChild<QLabel*>(QStringLiteral("away_label"));
    const QRect area(label->mapToGlobal(QPoint(0, 0)), label->size());
    std::printf("label %d %d %d %d\n", area.x(), area.y(), area.width(), area.height());
    std::fflush(stdout);
    return QApplication::exec();
}
