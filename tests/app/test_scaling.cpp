// At 200 % (QT_SCALE_FACTOR=2) the window keeps its layout in logical pixels, the images are
// drawn from pixels of their own rather than blown up, and no button cuts its text.
#include "app_state.h"
#include "main_window.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace pellomar;
using pellomar::test::AppFixture;

class TestScaling : public QObject {
    Q_OBJECT

  private slots:
    void at_200_percent_the_window_is_sharp_and_unclipped() {
        AppFixture fixture;
        App& app = fixture.start();
        // Confirms first that the factor took effect; at a ratio of 1 the checks below would say
        // nothing about scaling.
        QCOMPARE(app.widgets.window->windowHandle()->devicePixelRatio(), 2.0);
        QCOMPARE(app.widgets.window->size(), QSize(660, 531));

        // The logo covers 95 logical pixels but holds 95 × 2 = 190 real ones each way. A pixmap of
        // 95 real pixels would fill the same label and look blurred.
        QCOMPARE(app.widgets.logo_photo.deviceIndependentSize(), QSizeF(95, 95));
        QCOMPARE(app.widgets.logo_photo.size(), QSize(190, 190));
        QCOMPARE(app.widgets.logo_label->size(), QSize(95, 95));

        // sizeHint() is the room a widget asks for its text and margins; when it exceeds the
        // actual size, text is cut.
        for (QPushButton* button :
             {app.widgets.search_button, app.widgets.start_button, app.widgets.stop_button,
              app.widgets.log_button, app.widgets.folder_button}) {
            QVERIFY2(button->sizeHint().width() <= button->width(),
                     qPrintable(button->objectName()));
            QVERIFY2(button->sizeHint().height() <= button->height(),
                     qPrintable(button->objectName()));
        }
        for (QLabel* label : app.widgets.window->findChildren<QLabel*>())
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
    }
};

int main(int argc, char** argv) {
    // Qt reads the factor while the application object is built, so it must be set before that.
    // This is why main() is written out here instead of using QTEST_MAIN.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scaling.moc"
