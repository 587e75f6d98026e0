// The arithmetic of placing a window in the screen's available area.
#include "placement.h"

#include <QTest>

using namespace pellomar;

// Checks two placement functions with plain numbers and no window: centred_in_area, which centres
// a frame in an area, and kept_in_area, which moves a wanted corner just far enough for the frame
// to lie inside. Each has a table of rows and a slot that passes one row to the function and
// compares the corner returned. Both tables cover frames larger than the area, where the area's
// top left corner wins over centring or a whole fit.
class TestPlacement : public QObject {
    Q_OBJECT

  private slots:
    void centred_in_area_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("corner");
        // A 1920 × 1080 screen with a 40 pixel taskbar at the bottom.
        const QRect taskbar_below(0, 0, 1920, 1040);
        // (1920 - 660) / 2 = 630, and (1040 - 561) / 2 = 239.5, floored to 239.
        QTest::newRow("the main window's frame above a taskbar")
            << taskbar_below << QSize(660, 561) << QPoint(630, 239);
        QTest::newRow("an odd difference is floored")
            << QRect(0, 0, 801, 601) << QSize(100, 100) << QPoint(350, 250);
        QTest::newRow("a taskbar at the top moves it down")
            << QRect(0, 48, 1920, 1032) << QSize(660, 531) << QPoint(630, 48 + 250);
        // The area's own corner is added after halving the rest: 62 + (1858 - 660) / 2 = 62 + 599.
        QTest::newRow("a taskbar at the left moves it right")
            << QRect(62, 0, 1858, 1080) << QSize(660, 531) << QPoint(62 + 599, 274);
        // 200 % on 1920 × 1080: 960 × 540 logical pixels, less a 24 pixel taskbar.
        QTest::newRow("a frame taller than the area keeps its top edge at the area's")
            << QRect(0, 0, 960, 516) << QSize(664, 561) << QPoint(148, 0);
        // Both differences are negative, -64 and -161. Halved and added they would push the title
        // bar out of the area.
        QTest::newRow("a frame wider and taller than the area keeps its corner at the area's")
            << QRect(0, 0, 600, 400) << QSize(664, 561) << QPoint(0, 0);
        // An area may start at a negative x. The lower limit is the area's left edge, not 0, which
        // would move the frame off this screen.
        QTest::newRow("a second screen left of the first")
            << QRect(-1280, 0, 1280, 984) << QSize(270, 85) << QPoint(-1280 + 505, 449);
    }
    void centred_in_area() {
        QFETCH(QRect, area);
        QFETCH(QSize, frame);
        QFETCH(QPoint, corner);
        // The qualified name is needed: inside the class, centred_in_area alone means this slot.
        QCOMPARE(pellomar::centred_in_area(area, frame), corner);
    }

    void kept_in_area_data() {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("corner");
        // The area: 1920 × 1040 below a 40 pixel taskbar at the top.
        QTest::newRow("inside stays where it is")
            << QPoint(300, 200) << QSize(450, 230) << QPoint(300, 200);
        QTest::newRow("left of the area comes to its left edge")
            << QPoint(-195, 200) << QSize(450, 230) << QPoint(0, 200);
        QTest::newRow("above the area comes below the taskbar")
            << QPoint(300, 10) << QSize(450, 230) << QPoint(300, 40);
        // The area ends at x = 1920, so the furthest left edge is 1920 - 450 = 1470.
        QTest::newRow("past the right edge comes back whole")
            << QPoint(1700, 200) << QSize(450, 230) << QPoint(1470, 200);
        // The area ends at y = 40 + 1040 = 1080, which leaves 1080 - 230 = 850.
        QTest::newRow("past the bottom comes back whole")
            << QPoint(300, 1000) << QSize(450, 230) << QPoint(300, 850);
        // Guards against an error of one pixel: QRect::right() is x + width - 1, here 1919, and a
        // limit taken from it would give 1469.
        QTest::newRow("the exact fit at the bottom right stays")
            << QPoint(1470, 850) << QSize(450, 230) << QPoint(1470, 850);
        // Fitting the bottom would give 1080 - 1200 = -120, so the limit at the top has to have
        // the last word.
        QTest::newRow("too tall for the area: the top edge wins")
            << QPoint(300, 500) << QSize(450, 1200) << QPoint(300, 40);
        QTest::newRow("too wide for the area: the left edge wins")
            << QPoint(-50, 200) << QSize(2000, 230) << QPoint(0, 200);
    }
    void kept_in_area() {
        QFETCH(QPoint, wanted);
        QFETCH(QSize, frame);
        QFETCH(QPoint, corner);
        QCOMPARE(pellomar::kept_in_area(QRect(0, 40, 1920, 1040), wanted, frame), corner);
    }
};

// Only the arithmetic of points, sizes and rectangles is used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestPlacement)
#include "test_placement.moc"
