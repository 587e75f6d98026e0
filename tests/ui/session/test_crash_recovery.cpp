// The real thing: a Pellomar process runs a session until its autosave tick has written, is
// killed, and the next start offers the session and saves it. Meanwhile a second start of the
// program leaves the running one alone.
#include "app_state.h"
#include "log_file.h"
#include "support/app_fixture.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <sys/types.h>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// With the driver's delays divided by 100 the first autosave comes 0.6 s after start-up.
// CRASH_TEST_REAL_TIME=1 runs the driver at the program's own pace: a minute to the first one.
bool real_time() {
    return qEnvironmentVariableIntValue("CRASH_TEST_REAL_TIME") == 1;
}

QList<QByteArray> autosave_lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestCrashRecovery : public QObject {
    Q_OBJECT

  private slots:
    void a_killed_session_is_offered_and_saved_at_the_next_start() {
        AppFixture fixture; // HOME and APPDATA of this process, inherited by the children
        const QString autosave = fixture.appdata() + "/Pellomar/autosave.txt";

        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!real_time())
            environment.insert("CRASH_DRIVER_SPEEDUP", "100");
        driver.setProcessEnvironment(environment);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(CRASH_DRIVER, {"Project"});
        QVERIFY(driver.waitForStarted());
        // A plain int: the macro takes its timeout unparenthesised.
        const int first_write_ms = real_time() ? 75000 : 20000;
        QTRY_VERIFY_WITH_TIMEOUT(autosave_lines(autosave).size() == 4, first_write_ms);
        QCOMPARE(driver.state(), QProcess::Running);

        // A second Pellomar on the same folders asks the running one to come forward and ends,
        // without a window or a message box of its own, and without touching the session.
        const QList<QByteArray> before_second = autosave_lines(autosave);
        QProcess second;
        second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(PELLOMAR_PROGRAM, {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(driver.state(), QProcess::Running);
        QCOMPARE(autosave_lines(autosave).first(), before_second.first());

        ::kill(pid_t(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished(10000));
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

        const QList<QByteArray> lines = autosave_lines(autosave);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QByteArray("Project"));
        QVERIFY(parse_time_to_seconds(lines[3]).has_value());
        const QByteArray expected = lines[1] + " | " + lines[2] + " | TIME: " + lines[3] +
                                    " | Recovered session\nTOTAL: " + lines[3] + "\n";

        App& app = fixture.start();
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);
        press(window, "save_session_button");
        QCOMPARE(fixture.read_log("Project"), expected);
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        QVERIFY(!QFile::exists(autosave));
        QVERIFY(!message_window(app, "recovery_window"));
    }
};

QTEST_MAIN(TestCrashRecovery)
#include "test_crash_recovery.moc"
