// The autosave tick and the recovery save with every call they make failing in turn. The tick:
// the autosave file holds the previous record or the new one, whole, nothing is left behind,
// the session runs on unannounced and the next tick writes. The recovery save: the window stays
// with a "❌" or "⚠️" message inside it, or the session is stored once; pressing again leaves
// the recovered line in the log exactly once. Runs under the LD_PRELOAD fault library.
#include "app_state.h"
#include "log_file.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/fault_matrix.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"
#include "support/recovery_samples.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// An autosave record is four lines: log name, start, end and duration. Here 14:07:09 to 15:12:09
// gives 01:05:00, the same times and duration as the recovered line below.
const QByteArray AUTOSAVED = "Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n";
// The whole log after one successful recovery. The total adds both sessions, 00:30:00 + 01:05:00 =
// 01:35:00, so a session stored twice would change both the lines and the total.
const QByteArray RECOVERED = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                             "05-03-25 14:07:09 | 05-03-25 15:12:09 | TIME: 01:05:00 | "
                             "Recovered session\n"
                             "TOTAL: 01:35:00\n";

// Builds the record expected after a number of whole minutes: 2 gives an end of 14:09:09 and a
// duration of 00:02:00. The minutes are added to 7 without a carry into the hour, so the argument
// must stay at 52 or below.
QByteArray autosave_at(int minutes) {
    return QStringLiteral("Project\n05-03-25 14:07:09\n05-03-25 14:%1:09\n00:%2:00\n")
        .arg(7 + minutes, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

// A session that has run two minutes and been autosaved at the first.
App& autosaved_session(AppFixture& fixture) {
    // The session has to be running before the clock moves, because the 60 seconds are what bring
    // its first tick. Callers therefore start from autosave_at(1) on disk and cause the second
    // tick themselves.
    App& app = fixture.start();
    AppFixture::type(app.widgets.category_entry, "Project");
    AppFixture::click(app.widgets.start_button);
    fixture.time.advance(60 * 1000);
    return app;
}

// The recovery window over a log holding EARLIER, read-only.
App& recovery_offered(AppFixture& fixture) {
    fixture.write_log("Project.txt", EARLIER);
    // The log and the autosave record must both be on disk before start(), since the window is
    // offered at start-up. The folder is made by hand because the program has not run yet.
    set_log_read_only(fixture.log_path("Project"));
    QDir().mkpath(appdata_folder(fixture));
    write_bytes(autosave_path(fixture), AUTOSAVED);
    return fixture.start();
}

// The values also index calls_of_the_save and travel through the int column "folder", so they must
// stay 0 and 1.
enum Folder { LOGS, APPDATA };

QString folder_of(const AppFixture& fixture, Folder folder) {
    return folder == LOGS ? fixture.log_folder() : appdata_folder(fixture);
}

} // namespace

// Works in two passes. initTestCase performs each operation without faults and keeps the calls it
// made; the _data functions turn those calls into rows, and each row repeats the operation in a
// new fixture with one call failing. The order holds because Qt Test runs initTestCase before it
// asks for rows, and runs no test function if it fails.
class TestAutosaveFaultMatrix : public QObject {
    Q_OBJECT

    Calls calls_of_the_tick;
    Calls calls_of_the_save[2];
    // Tallies across the rows, printed at the end. They check nothing, but show how the failures
    // were spread over the permitted outcomes.
    int kept_old = 0;
    int wrote_new = 0;
    int window_stayed = 0;
    int stored_but_window_stayed = 0;
    int saved_at_once = 0;

  private slots:
    void initTestCase() {
        QVERIFY2(fault_library_loaded(), "the fault library is not preloaded");
        {
            AppFixture fixture;
            autosaved_session(fixture);
            // Just the second tick is counted: the session's start and first autosave happen
            // before count_calls, so their calls do not become rows.
            calls_of_the_tick =
                count_calls(appdata_folder(fixture), [&] { fixture.time.advance(60 * 1000); });
            QCOMPARE(read_bytes(autosave_path(fixture)), autosave_at(2));
            // Without these checks an empty count would produce a matrix with few or no rows that
            // passes without testing anything.
            for (const char* call : {"open", "write", "fsync", "rename"})
                QVERIFY2(calls_of_the_tick[call] > 0, call);
            const QByteArray missing = missing_step(calls_of_the_tick, save_steps("autosave.txt"));
            QVERIFY2(missing.isEmpty(), missing.constData());
        }
        // Each folder needs a new fixture, because a completed save uses up the autosave record
        // and cannot be repeated.
        for (const Folder folder : {LOGS, APPDATA}) {
            AppFixture fixture;
            App& app = recovery_offered(fixture);
            calls_of_the_save[folder] = count_calls(folder_of(fixture, folder), [&] {
                press(message_window(app, "recovery_window"), "save_session_button");
            });
            QCOMPARE(fixture.read_log("Project"), RECOVERED);
            QVERIFY(calls_of_the_save[folder]["open"] > 0);
            // The log is saved whole; the record it came from goes only after that.
            const QByteArray missing = missing_step(
                calls_of_the_save[folder],
                folder == LOGS ? save_steps("Project.txt") : QByteArrayList{"unlink autosave.txt"});
            QVERIFY2(missing.isEmpty(), missing.constData());
        }
    }
    void cleanupTestCase() {
        qInfo("autosave tick matrix: %d kept the old record, %d wrote the new one; recovery save "
              "matrix: %d kept the window (%d of them with the session already stored), %d saved "
              "at once",
              kept_old, wrote_new, window_stayed, stored_but_window_stayed, saved_at_once);
    }

    void a_failing_tick_leaves_one_whole_record_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<int>("error");
        add_matrix_rows(calls_of_the_tick, "");
    }
    void a_failing_tick_leaves_one_whole_record() {
        QFETCH(QByteArray, rule);
        AppFixture fixture;
        App& app = autosaved_session(fixture);
        {
            // The block limits the fault to the second tick, so that the third one below runs
            // without it.
            Faults faults(appdata_folder(fixture), rule);
            fixture.time.advance(60 * 1000);
            // Exactly one hit shows that the rule reached its call. With none, the row would pass
            // as an ordinary tick.
            QCOMPARE(fault_hits(), 1L);
        }
        const QByteArray now = read_bytes(autosave_path(fixture));
        // Renamed into place before the folder's sync failed.
        if (fails_folder_sync(calls_of_the_tick, rule))
            QCOMPARE(now, autosave_at(2));
        // The old record ends at 14:08:09 and the new one at 14:09:09. A missing, empty or cut-off
        // file equals neither and fails in the else branch.
        if (now == autosave_at(1)) {
            ++kept_old;
        } else {
            QCOMPARE(now, autosave_at(2));
            ++wrote_new;
        }
        // Hidden files are listed too, so a temporary file left by the failed tick would show up
        // here.
        QCOMPARE(QDir(appdata_folder(fixture)).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"autosave.txt", "config.txt"}));
        QVERIFY(app.session->running);
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));
        // The third tick must record the full three minutes, 14:07:09 to 14:10:09, which shows
        // that a failed tick costs no session time.
        fixture.time.advance(60 * 1000);
        QCOMPARE(read_bytes(autosave_path(fixture)), autosave_at(3));
    }

    void a_failing_recovery_save_stores_the_session_once_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("folder");
        // Both folders share one table. The callback appends the folder as the third value of each
        // row, cast to int to match the column's type.
        for (const Folder folder : {LOGS, APPDATA})
            add_matrix_rows(calls_of_the_save[folder], folder == LOGS ? "logs, " : "appdata, ",
                            [folder](QTestData& row) { row << int(folder); });
    }
    void a_failing_recovery_save_stores_the_session_once() {
        QFETCH(QByteArray, rule);
        QFETCH(int, error);
        QFETCH(int, folder);
        AppFixture fixture;
        App& app = recovery_offered(fixture);
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);
        {
            Faults faults(folder_of(fixture, Folder(folder)), rule);
            press(window, "save_session_button");
            QCOMPARE(fault_hits(), 1L);
        }
        // The window is looked up again after the press, as its presence decides which outcome
        // applies.
        if (message_window(app, "recovery_window")) {
            ++window_stayed;
            const QByteArray log = fixture.read_log("Project");
            QVERIFY2(log == EARLIER || log == RECOVERED, log.constData());
            const QString said = recovery_message(app);
            if (folder == LOGS && fails_folder_sync(calls_of_the_save[LOGS], rule))
                QCOMPARE(log, RECOVERED);
            // With the log unchanged the autosave file is the sole copy of the session, so it must
            // be intact for the second press to work.
            if (log == EARLIER) {
                QCOMPARE(said, "❌ Session not recovered: " + reason_of(error));
                QCOMPARE(read_bytes(autosave_path(fixture)), AUTOSAVED);
            } else {
                // The log already holds the session and a later step failed, hence a warning that
                // names the log instead of an error.
                ++stored_but_window_stayed;
                QVERIFY2(said.startsWith("⚠️ Session recovered to Project (") &&
                             said.endsWith(reason_of(error) + ")"),
                         qPrintable(said));
            }
            // Stored or not, a second press completes the save without a second line.
            press(window, "save_session_button");
            QVERIFY(!message_window(app, "recovery_window"));
        } else {
            // The failing call did not keep the save from finishing, so no second press is needed.
            // The checks below apply to both branches.
            ++saved_at_once;
        }
        QCOMPARE(fixture.read_log("Project"), RECOVERED);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        const QStringList entries = without_lock_file(
            fixture.log_folder(), QDir(fixture.log_folder()).entryList(QDir::Files | QDir::Hidden));
        // If the row made the removal of the replaced file fail, one temporary is expected beside
        // the log and is taken out before comparing. In other rows the log must be alone.
        QCOMPARE(folder == LOGS && fails_removal_of_replaced(calls_of_the_save[LOGS], rule)
                     ? without_one_temporary(entries)
                     : entries,
                 QStringList{"Project.txt"});
    }
};

QTEST_MAIN(TestAutosaveFaultMatrix)
#include "test_autosave_fault_matrix.moc"
