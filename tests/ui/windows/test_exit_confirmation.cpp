// Closing the main window: the exit question when idle, the running-session warning while a
// session runs, and what each of their buttons leaves behind.
#include "app_state.h"
#include "log_file.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// One finished half-hour session and its total line. Tests that add a session cut this text at
// "TOTAL" and expect the sum to grow from 00:30:00.
const QByteArray EARLIER = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                           "TOTAL: 00:30:00\n";

QByteArray autosave_bytes(App& app) {
    QFile file(app.storage.AUTOSAVE_FILE);
    return file.open(QIODevice::ReadOnly) ? pellomar::test::as_written_here(file.readAll())
                                          : QByteArray("<none>");
}

// A session of "Project" running past its first autosave, with the running-session warning open.
App& warned_after_an_autosaved_minute(AppFixture& fixture) {
    fixture.write_log("Project.txt", EARLIER);
    App& app = fixture.start();
    start_session(app, "Project");
    // 65 seconds passes the tick at 60 but not the one at 120, so the autosave is five seconds
    // behind the session when the warning opens.
    fixture.time.advance(65 * 1000);
    // QVERIFY returns without a value, which a function returning App& can't do, so a broken
    // precondition aborts the run here instead.
    if (!QFile::exists(app.storage.AUTOSAVE_FILE))
        qFatal("the autosave tick wrote no file");
    request_close(app);
    return app;
}

} // namespace

// Each slot builds its own AppFixture, so no log, clock or autosave carries over from one test to
// the next.
class TestExitConfirmation : public QObject {
    Q_OBJECT

  private slots:
    void no_leaves_everything_as_it_was() {
        AppFixture fixture;
        App& app = fixture.start();
        request_close(app);
        QVERIFY(app.widgets.window->isVisible());
        QDialog* question = message_window(app, "exit_question");
        QVERIFY(question);
        QVERIFY(!message_window(app, "running_exit_warning"));

        press(question, "no_button");
        QVERIFY(!message_window(app, "exit_question"));
        // The window pointer turns null once the window is destroyed, so it is tested before
        // isVisible() is called on it.
        QVERIFY(app.widgets.window && app.widgets.window->isVisible());
        QVERIFY(app.widgets.window->findChildren<QDialog*>().isEmpty());
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    void yes_ends_the_program() {
        AppFixture fixture;
        App& app = fixture.start();
        request_close(app);
        press(message_window(app, "exit_question"), "yes_button");
        QVERIFY(!app.widgets.window);
        // The ticks die with it.
        fixture.time.advance(120 * 1000);
        // Two minutes would cover two autosave ticks; nothing pending afterwards means that no
        // timer re-armed itself without the window.
        QCOMPARE(fixture.time.pending(), 0);
    }

    void one_question_at_a_time() {
        AppFixture fixture;
        App& app = fixture.start();
        request_close(app);
        request_close(app);
        // Counts dialogs of whatever name, so a second one would fail the test even if it weren't
        // another exit question.
        QCOMPARE(app.widgets.window->findChildren<QDialog*>().size(), 1);
    }

    void stay_and_the_session_runs_on_without_a_break() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        fixture.time.advance(10 * 1000);
        request_close(app);
        QDialog* warning = message_window(app, "running_exit_warning");
        QVERIFY(warning);

        // Behind the warning the clock, the timer and the autosave tick go on.
        fixture.time.advance(50 * 1000);
        // 10 s before the request and 50 s behind the warning make exactly one minute from
        // 14:07:09, the moment the first autosave is due.
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:01:00"));
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:08:09"));
        QCOMPARE(autosave_bytes(app), QByteArray("Project\n05-03-25 14:07:09\n05-03-25 14:08:09\n"
                                                 "00:01:00\n"));

        press(warning, "stay_button");
        QVERIFY(!message_window(app, "running_exit_warning"));
        QVERIFY(app.widgets.window);
        QVERIFY(app.session->running);
        fixture.time.advance(5 * 1000);
        // 60 s plus 5 s: the time spent behind the warning counts in full, and staying neither
        // pauses nor restarts the session.
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:01:05"));

        // After STOP the same request asks the exit question.
        AppFixture::click(app.widgets.stop_button);
        request_close(app);
        QVERIFY(message_window(app, "exit_question"));
    }

    void stop_save_and_exit_stores_the_session() {
        AppFixture fixture;
        App& app = warned_after_an_autosaved_minute(fixture);
        press(message_window(app, "running_exit_warning"), "save_exit_button");

        QVERIFY(!app.widgets.window);
        // The cut keeps the earlier entry with its newline and drops the old total. The new entry
        // runs to 14:08:14, the moment of the press, not to the autosave's 14:08:09, and 00:30:00
        // + 00:01:05 gives 00:31:05.
        QCOMPARE(fixture.read_log("Project"),
                 EARLIER.left(EARLIER.indexOf("TOTAL")) +
                     "05-03-25 14:07:09 | 05-03-25 14:08:14 | TIME: 00:01:05\n"
                     "TOTAL: 00:31:05\n");
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        // The helper has already made sure that this file existed, so its absence shows that the
        // exit removed it.
        QVERIFY(!QFile::exists(fixture.appdata() + "/Pellomar/autosave.txt"));
    }

    void discard_and_exit_writes_nothing_and_offers_no_recovery() {
        AppFixture fixture;
        App& app = warned_after_an_autosaved_minute(fixture);
        press(message_window(app, "running_exit_warning"), "discard_exit_button");

        QVERIFY(!app.widgets.window);
        QCOMPARE(fixture.read_log("Project"), EARLIER);
        // Listing the folder also catches a discarded session saved under another name, which
        // comparing Project.txt alone would miss.
        QCOMPARE(QDir(fixture.log_folder()).entryList(QDir::Files), QStringList{"Project.txt"});
        QVERIFY(!QFile::exists(fixture.appdata() + "/Pellomar/autosave.txt"));

        // An offer to recover the session would show as a dialog under the new main window, so an
        // empty list means that none was made.
        App& next = fixture.restart();
        QVERIFY(next.widgets.window->findChildren<QDialog*>().isEmpty());
    }

    void no_tick_writes_the_discarded_session_while_the_program_ends() {
        AppFixture fixture;
        App& app = warned_after_an_autosaved_minute(fixture);
        QDialog* warning = message_window(app, "running_exit_warning");
        // The press alone: the main window goes with the next pass of the event loop, and the
        // autosave tick comes due before that.
        QTest::mouseClick(button_of(warning, "discard_exit_button"), Qt::LeftButton);
        // The file is already gone while the window still exists, so the removal doesn't wait for
        // the window's destruction.
        QVERIFY(!QFile::exists(app.storage.AUTOSAVE_FILE));
        QVERIFY(app.widgets.window);
        // Brings the session clock to 125 s, past the second autosave at 120 s, while the window
        // is still waiting to be deleted.
        fixture.time.advance(60 * 1000);
        QVERIFY(!QFile::exists(app.storage.AUTOSAVE_FILE));
        flush_deletes();
        QVERIFY(!app.widgets.window);
        QVERIFY(fixture.restart().widgets.window->findChildren<QDialog*>().isEmpty());
    }

    void an_autosave_name_that_is_no_file_is_left_alone_and_offers_nothing() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        // A folder where the file should be: the user's, not an autosave file.
        QVERIFY(QDir().mkpath(app.storage.AUTOSAVE_FILE + "/held"));
        fixture.time.advance(65 * 1000);
        request_close(app);
        press(message_window(app, "running_exit_warning"), "discard_exit_button");
        QVERIFY(!app.widgets.window);
        QVERIFY(QFileInfo(app.storage.AUTOSAVE_FILE + "/held").isDir());
        QVERIFY(fixture.restart().widgets.window->findChildren<QDialog*>().isEmpty());
    }
};

// Supplies main() and runs the private slots in the order of their declaration. The class is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestExitConfirmation)
#include "test_exit_confirmation.moc"
