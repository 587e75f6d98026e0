// The X11 idle source against a real X server: the idle time grows while nobody touches the
// keyboard or pointer, and input through the X server (XTest) sets it back to nothing.
#include "desktop/x_session.h"
#include "idle_source_x11.h"

#include <QTest>
#include <QThread>

using namespace pellomar;
using namespace pellomar::test;

class TestX11Idle : public QObject {
    Q_OBJECT

  private slots:
    void input_resets_the_idle_time_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("the pointer moved") << "pointer";
        QTest::newRow("a key pressed") << "key";
    }
    void input_resets_the_idle_time() {
        QFETCH(QString, input);
        XSession session;
        QString why_not;
        if (!session.start(&why_not))
            QSKIP(qPrintable(why_not));
        const IdleReader idle = x11_idle_source(session.display_name().toLatin1());
        QVERIFY2(idle, "the X server offers no screen saver extension");
        QThread::msleep(1500);
        const std::optional<double> before = idle();
        QVERIFY(before);
        QVERIFY2(*before >= 1.0, qPrintable(QString::number(*before)));
        if (input == "pointer")
            session.move_pointer(QPoint(600, 400));
        else
            session.key("Shift_L");
        const std::optional<double> after = idle();
        QVERIFY(after);
        QVERIFY2(*after < *before - 1.0, qPrintable(QString::number(*after)));
        QVERIFY(!x11_idle_source(":65000"));
    }
};

QTEST_MAIN(TestX11Idle)
#include "test_x11_idle.moc"
