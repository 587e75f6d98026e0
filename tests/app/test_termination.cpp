// A termination signal while a session runs: the session is autosaved up to that second before
// the event loop ends, so the next start offers it for recovery. The exit code and the idle case
// are checked on the real program in test_program_process.
#include "app_state.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/call_later.h"
#include "termination.h"

#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>

using namespace pellomar;
using pellomar::test::AppFixture;
using pellomar::test::call_later;

class TestTermination : public QObject {
    Q_OBJECT

  private slots:
    void sigterm_autosaves_the_running_session_then_ends_the_loop() {
        catch_termination_signals();
        AppFixture fixture;
        App& app = fixture.start();
        end_on_termination_signal(app);
        AppFixture::type(app.widgets.category_entry, "Work");
        AppFixture::click(app.widgets.start_button);
        // Less than a minute: no autosave tick has written the session yet.
        fixture.time.advance(45 * 1000);
        QVERIFY(!QFile::exists(app.storage.AUTOSAVE_FILE));

        QEventLoop loop;
        call_later(&loop, 0, [] { std::raise(SIGTERM); });
        call_later(&loop, 10000, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);

        QFile autosave(app.storage.AUTOSAVE_FILE);
        QVERIFY(autosave.open(QIODevice::ReadOnly));
        QCOMPARE(autosave.readAll(),
                 QByteArray("Work\n05-03-25 14:07:09\n05-03-25 14:07:54\n00:00:45\n"));
        // The session itself is left as it was, for the recovery.
        QVERIFY(app.session->running);
        QVERIFY(!QFile::exists(fixture.log_path("Work")));
    }
};

QTEST_MAIN(TestTermination)
#include "test_termination.moc"
