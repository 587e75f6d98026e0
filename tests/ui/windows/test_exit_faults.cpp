// "💾 STOP, SAVE & EXIT" when the session cannot be written. Runs under the LD_PRELOAD fault
// library.
#include "app_state.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/faults.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

// Makes file operations fail while a running session is being ended from the exit warning, and
// checks that the window stays open and the reason is shown. Each test starts a session, moves the
// fixture's clock on by 65 seconds, asks to close and presses a button of the warning while a
// Faults object is alive. The block around that object matters: the steps after it need a working
// disk again. The outcomes differ in what is left: a session still running, or one already stored
// whose autosave file remains.
class TestExitFaults : public QObject {
    Q_OBJECT

  private slots:
    // QtTest runs no test function after a failed initTestCase, so a run without the library stops
    // here instead of failing later for a reason that has nothing to do with the program.
    void initTestCase() { QVERIFY2(fault_library_loaded(), "the fault library is not preloaded"); }

    void a_session_that_cannot_be_saved_keeps_the_program_running() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, QStringLiteral("Project"));
        fixture.time.advance(65 * 1000);
        // Taken before the exit is tried, so that the comparison below shows the failed save
        // neither rewrote nor removed the file.
        const QByteArray autosave = read_bytes(app.storage.AUTOSAVE_FILE);
        request_close(app);
        {
            Faults full(fixture.log_folder(), "write:1+:ENOSPC");
            press(message_window(app, "running_exit_warning"), "save_exit_button");
            // Without a hit the checks below would say nothing about a failing write.
            QVERIFY(fault_hits() > 0);
        }
        // The pointer is tested first because it is null once the program has closed, as the end
        // of this test shows.
        QVERIFY(app.widgets.window && app.widgets.window->isVisible());
        QVERIFY(!message_window(app, "running_exit_warning"));
        QVERIFY(app.session->running);
        // Asked to leave and kept, the user sees why for as long as nothing else is said.
        fixture.time.advance(10 * 1000);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("❌ Session not saved: No space left on device"));
        QVERIFY(!QFile::exists(fixture.log_path("Project")));
        QCOMPARE(read_bytes(app.storage.AUTOSAVE_FILE), autosave);

        // The session is still there to save, and the next request says so.
        request_close(app);
        press(message_window(app, "running_exit_warning"), "save_exit_button");
        QVERIFY(!app.widgets.window);
        // The session ran on through the failed exit: 65 + 10 seconds after 14:07:09 is 14:08:24,
        // which gives 00:01:15.
        QCOMPARE(fixture.read_log("Project"),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:08:24 | TIME: 00:01:15\n"
                            "TOTAL: 00:01:15\n"));
    }

    // Here the log is written and just the removal of the autosave file fails, so the session has
    // ended although the window stays.
    void a_stored_session_whose_autosave_file_stays_keeps_the_program_open() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, QStringLiteral("Project"));
        fixture.time.advance(65 * 1000);
        // The end is the moment of the press, 65 seconds after 14:07:09. The ten seconds that pass
        // later must not show up in it.
        const QByteArray stored = "05-03-25 14:07:09 | 05-03-25 14:08:14 | TIME: 00:01:05\n"
                                  "TOTAL: 00:01:05\n";
        request_close(app);
        {
            // Held by another program, say.
            Faults held(app.storage.AUTOSAVE_FILE, "unlink:1+:EBUSY");
            press(message_window(app, "running_exit_warning"), "save_exit_button");
            QVERIFY(fault_hits() > 0);
        }
        QVERIFY(app.widgets.window && app.widgets.window->isVisible());
        QVERIFY(!app.session->running);
        const QString kept =
            "⚠️ Session saved: 00:01:05 to Project (Autosave file not removed: "
            "Device or resource busy)";
        fixture.time.advance(10 * 1000);
        QCOMPARE(app.widgets.status_label->text(), kept);
        QCOMPARE(fixture.read_log("Project"), stored);
        QVERIFY(QFile::exists(app.storage.AUTOSAVE_FILE));
        // The next action speaks in its place.
        AppFixture::click(app.widgets.search_button);
        QCOMPARE(app.widgets.status_label->text(), QString("Press START to begin"));

        // Ended now, the next start offers the autosave file, and saving it adds nothing.
        App& next = fixture.restart();
        press(message_window(next, "recovery_window"), "save_session_button");
        QVERIFY(!message_window(next, "recovery_window"));
        // The same session offered twice is stored once: the line is not repeated and TOTAL stays
        // at 00:01:05.
        QCOMPARE(fixture.read_log("Project"), stored);
        QCOMPARE(next.widgets.status_label->text(),
                 QString("⚠️ Session was already in Project: nothing added"));
        QVERIFY(!QFile::exists(next.storage.AUTOSAVE_FILE));
    }

    void discard_that_cannot_remove_the_autosave_file_keeps_the_warning() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, QStringLiteral("Project"));
        fixture.time.advance(65 * 1000);
        const QByteArray autosave = read_bytes(app.storage.AUTOSAVE_FILE);
        request_close(app);
        QDialog* warning = message_window(app, "running_exit_warning");
        {
            Faults held(app.storage.AUTOSAVE_FILE, "unlink:1+:EBUSY");
            press(warning, "discard_exit_button");
        }
        QVERIFY(app.widgets.window);
        // Compared by address: the warning the user answered is still open, not closed and
        // replaced by a new one.
        QCOMPARE(message_window(app, "running_exit_warning"), warning);
        QVERIFY(app.session->running);
        // Said in the warning, which covers the status line; the status line keeps its state.
        const QLabel* said = warning->findChild<QLabel*>("exit_failure_label");
        QVERIFY(said && said->isVisible());
        QCOMPARE(said->text(), QString("❌ Autosave file not removed: Device or resource busy"));
        QVERIFY(warning->rect().contains(said->geometry()));
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));
        // The session runs on and is autosaved again.
        fixture.time.advance(60 * 1000);
        QVERIFY(read_bytes(app.storage.AUTOSAVE_FILE) != autosave);
    }
};

QTEST_MAIN(TestExitFaults)
#include "test_exit_faults.moc"
