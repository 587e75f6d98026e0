// The autosave tick and the recovery window: what a running session leaves in the autosave
// file, and what each choice at the next start makes of it.
#include "app_state.h"
#include "autosave.h"
#include "log_file.h"
#include "session_state.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"
#include "support/recovery_samples.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The folder has to be made here because this runs before the program starts. Call it before
// start() or restart(), since the recovery window is offered at a start.
void leave_autosave_file(const AppFixture& fixture, const QByteArray& bytes) {
    QDir().mkpath(fixture.appdata() + "/Pellomar");
    write_bytes(autosave_path(fixture), bytes);
}

// An empty table gives an empty list, so a comparison fails with a readable result; front() on an
// empty vector would be undefined.
QStringList first_row(const App& app) {
    const std::vector<TableEntry> entries = table_entries(app.widgets.tree);
    if (entries.empty())
        return {};
    const TableEntry& top = entries.front();
    return {top.log_name, top.start, top.stop, top.duration};
}

// Everything a failed save must leave alone: the whole home and its bytes.
QMap<QString, QByteArray> files_under(const QString& root) {
    // The map is sorted by path, so two snapshots compare equal whatever order the folder was read
    // in. Hidden files are included, so a leftover with a leading dot would show up as a
    // difference too.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, read_bytes(path));
    }
    return files;
}

} // namespace

// An autosave file comes about in two ways here: from a real session whose ticks are driven by
// fixture.time, or written by hand with leave_autosave_file. restart() without a STOP plays the
// part of the crash, and the next start offers the recovery window. The tests then press one of
// its buttons and check the log, the autosave file, the table and the labels.
class TestAutosave : public QObject {
    Q_OBJECT

  private slots:
    // The session runs from second 1 to second 31, before the first tick at second 60. The five
    // minutes after it let several ticks pass with no session, and none of them may write a file.
    void a_session_between_two_ticks_leaves_no_file() {
        AppFixture fixture;
        App& app = fixture.start();
        fixture.time.advance(1000);
        start_session(app, "Project");
        fixture.time.advance(30 * 1000);
        AppFixture::click(app.widgets.stop_button);
        fixture.time.advance(5 * 60 * 1000);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
    }

    // The program's minute began at 14:07:09, so a START at 14:07:39 meets its first tick at
    // 14:08:09, after only 30 seconds. The file then holds the name, the start, the time of the
    // tick and the duration so far, one to a line.
    void each_tick_rewrites_the_four_lines() {
        AppFixture fixture;
        App& app = fixture.start();
        // The rhythm is the program's, not the session's: START half-way to the first tick.
        fixture.time.advance(30 * 1000);
        start_session(app, "Project");
        // Stops one millisecond short of the tick, so that the file can be seen to appear exactly
        // with it.
        fixture.time.advance(30 * 1000 - 1);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        fixture.time.advance(1);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:39\n05-03-25 14:08:09\n00:00:30\n"));
        // Another 64 ticks, the last at 15:12:09, which is 01:04:30 after the start. The file
        // still has four lines: each tick replaces the content and adds nothing to it.
        fixture.time.advance(64 * 60 * 1000);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:39\n05-03-25 15:12:09\n01:04:30\n"));

        AppFixture::click(app.widgets.stop_button);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        // A further tick after STOP must not bring the removed file back.
        fixture.time.advance(60 * 1000);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
    }

    // The clock jumps to 26 hours less one minute, and the minute advanced afterwards brings one
    // tick at exactly 26 hours, written as 1d 02:00:00. Moving the clock alone fires no timer,
    // which spares the test more than 1500 ticks.
    void a_day_long_session_is_written_with_its_day_part() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        // A day and two hours of running, less the last minute, pass while nothing ticks.
        fixture.time.set_clock(default_start().addSecs(26 * 3600 - 60));
        fixture.time.advance(60 * 1000);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:09\n06-03-25 16:07:09\n1d 02:00:00\n"));

        // Recovered, it counts in the log's total and in the total of all logs.
        fixture.restart();
        press(message_window(fixture.app(), "recovery_window"), "save_session_button");
        QCOMPARE(fixture.app().widgets.total_label->text(), QString("TOTAL: 1d 02:00:00"));
        // This total is worked out from the stored log at a new start, so the day part has to
        // survive being written and read again.
        QCOMPARE(fixture.restart().widgets.total_label->text(), QString("TOTAL: 1d 02:00:00"));
    }

    void a_start_without_an_autosave_file_opens_no_window() {
        AppFixture fixture;
        App& app = fixture.start();
        QVERIFY(app.widgets.window->findChildren<QDialog*>().isEmpty());
    }

    // The empty first case is a signal, not a file: it tells the test to let a real session write
    // the autosave file. The other two change only the line ends or add a line after the fourth,
    // which must make no difference to the result.
    void save_session_appends_the_recovered_session_data() {
        QTest::addColumn<QByteArray>("autosave");
        QTest::newRow("as the tick wrote it before the crash") << QByteArray();
        QTest::newRow("with CR LF line ends") << QByteArray(PROJECT_AUTOSAVE).replace("\n", "\r\n");
        QTest::newRow("with a fifth line") << PROJECT_AUTOSAVE + "05-03-25 16:00:00\n";
    }
    void save_session_appends_the_recovered_session() {
        QFETCH(QByteArray, autosave);
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        fixture.write_log("Other.txt", "02-03-25 10:00:00 | 02-03-25 10:00:05 | TIME: 00:00:05\n"
                                       "TOTAL: 00:00:05\n");
        set_log_read_only(fixture.log_path("Project"));
        // Both ways end with a program just started on the same autosave data, so the checks below
        // hold for either.
        if (autosave.isEmpty()) {
            App& first = fixture.start();
            start_session(first, "Project");
            // The last tick before the crash is the one at 65 minutes, so the recovered session
            // ends at 15:12:09 with 01:05:00. The 30 seconds after it are in no file and are lost.
            fixture.time.advance(65 * 60 * 1000 + 30 * 1000);
            QCOMPARE(read_bytes(autosave_path(fixture)), PROJECT_AUTOSAVE);
            fixture.restart();
        } else {
            leave_autosave_file(fixture, autosave);
            fixture.start();
        }
        App& app = fixture.app();
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);
        // Opening the window adds nothing yet: the two sessions are those already stored, one in
        // each log.
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));

        press(window, "save_session_button");
        // The old TOTAL line is cut off, the recovered line goes after the earlier ones, and a new
        // TOTAL closes the file: 00:30:00 + 01:05:00 = 01:35:00.
        QCOMPARE(fixture.read_log("Project"),
                 EARLIER.left(EARLIER.indexOf("TOTAL")) + RECOVERED_LINE + "TOTAL: 01:35:00\n");
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        // The label shows the total of the recovered log; the five seconds of Other are not in it.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:35:00"));
        QCOMPARE(first_row(app),
                 QStringList({"Project", "05-03-25 14:07:09", "05-03-25 15:12:09", "01:05:00"}));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 3);
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 3"));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 2"));
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
        QVERIFY(app.widgets.window->findChildren<QDialog*>().isEmpty());
        // Nothing else changes.
        QVERIFY(!app.session->running);
        // The recovered log does not become the current one: the entry stays empty and the next
        // START still needs a name.
        QCOMPARE(app.widgets.category_entry->text(), QString());
        QCOMPARE(app.session->current_category, QString());
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
        QVERIFY(fixture.desktop.opened_paths.isEmpty());
    }

    // Fresh has no file yet, so the save has to create one whose only session is the recovered
    // one, and the number of logs goes from 1 to 2.
    void save_and_view_creates_a_new_log_and_opens_it_read_only() {
        AppFixture fixture;
        fixture.write_log("Other.txt", EARLIER);
        leave_autosave_file(fixture, "Fresh\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n");
        App& app = fixture.start();
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QStringList opened;
        // The log is never writable between writes: an editor opened on it cannot change it by
        // accident, and a crash at any point leaves it protected.
        bool read_only_when_opened = false;
        // Replaces the fixture's way of opening files, because the protection has to be checked at
        // the moment of the call. A check after the press alone would also pass if the log had
        // been made read-only only after it was opened.
        app.seams.desktop.open_path = [&](const QString& path) {
            opened << path;
            read_only_when_opened = is_log_read_only(path);
            return true;
        };

        press(message_window(app, "recovery_window"), "save_view_button");
        QCOMPARE(fixture.read_log("Fresh"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
        QVERIFY(is_log_read_only(fixture.log_path("Fresh")));
        QCOMPARE(opened, QStringList{fixture.log_path("Fresh")});
        QVERIFY(read_only_when_opened);
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 2"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:05:00"));
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
    }

    // Opening the log comes after the save and cannot undo it: the line is stored, the log
    // protected and the window closed, and the status line keeps its usual text.
    void a_log_that_does_not_open_still_completes_the_save() {
        AppFixture fixture;
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        fixture.desktop.open_succeeds = false;
        App& app = fixture.start();
        press(message_window(app, "recovery_window"), "save_view_button");
        QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        QVERIFY(!message_window(app, "recovery_window"));
        // Shows that opening was really tried, once, and with the right path.
        QCOMPARE(fixture.desktop.opened_paths, QStringList{fixture.log_path("Project")});
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    // The log and its single row stay as they were, and the file is removed. The restart at the
    // end confirms that a dropped session is not offered a second time.
    void dont_save_drops_the_session() {
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        App& app = fixture.start();
        press(message_window(app, "recovery_window"), "dont_save_button");
        QCOMPARE(fixture.read_log("Project"), EARLIER);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
        QVERIFY(fixture.restart().widgets.window->findChildren<QDialog*>().isEmpty());
    }

    // Every case breaks the record in a way of its own: too few lines, a name that cannot be used,
    // or a stamp or duration that cannot be read or is out of range.
    void an_unusable_autosave_file_writes_nothing_data() {
        QTest::addColumn<QByteArray>("autosave");
        // A correct rest of the record, so that in the cases using it only the name can be the
        // reason for the refusal.
        const QByteArray tail = "\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n";
        QTest::newRow("three lines")
            << QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n");
        QTest::newRow("an empty file") << QByteArray();
        // The byte FF occurs nowhere in valid UTF-8.
        QTest::newRow("not UTF-8") << "Proj\xFF" + tail;
        QTest::newRow("a climb out of the log folder") << "../x" + tail;
        QTest::newRow("a climb to the home folder") << "../../../x" + tail;
        QTest::newRow("a drive path") << "C:\\x" + tail;
        QTest::newRow("a name of blanks") << "  " + tail;
        // Right in form, but minutes and seconds end at 59.
        QTest::newRow("a duration of 99:99:99")
            << QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n99:99:99\n");
        QTest::newRow("a start that is no time stamp")
            << QByteArray("Project\n05-03-25 14:07\n05-03-25 15:12:09\n01:05:00\n");
        // Twenty nines are more than a 64-bit integer can hold, so reading the days must notice
        // the overflow instead of wrapping round to some smaller number.
        QTest::newRow("a duration of more days than a number holds")
            << QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n"
                          "99999999999999999999d 00:00:00\n");
        // 367 is one more than the 366 days of a leap year.
        QTest::newRow("a duration of a year and a day")
            << QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n367d 00:00:00\n");
    }
    // The window opens even for a file that cannot be used. Both save buttons must then refuse,
    // change no file and leave the window open, so that DON'T SAVE is the one way left to get rid
    // of the file.
    void an_unusable_autosave_file_writes_nothing() {
        QFETCH(QByteArray, autosave);
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        leave_autosave_file(fixture, autosave);
        App& app = fixture.start();
        // Taken after the start, so that whatever the start itself writes does not count as a
        // change made by the buttons.
        const auto before = files_under(fixture.home());
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);

        for (const char* button : {"save_session_button", "save_view_button"}) {
            press(window, button);
            // The same window stays, which is why the loop can press its second button and the
            // test its third.
            QCOMPARE(message_window(app, "recovery_window"), window);
            QCOMPARE(files_under(fixture.home()), before);
            // Compared on its own as well, so the check does not depend on the autosave file lying
            // under the home folder.
            QCOMPARE(read_bytes(autosave_path(fixture)), autosave);
            // Said inside the window, which covers the status line.
            QVERIFY2(recovery_message(app).startsWith("❌ Session not recovered: Autosave file "),
                     qPrintable(recovery_message(app)));
            const QLabel* said = window->findChild<QLabel*>("recovery_failure_label");
            QCOMPARE(said->palette().color(QPalette::WindowText), QColor("#BA0606"));
            QCOMPARE(app.widgets.status_label->text(),
                     QString("Enter Log name and press START to begin"));
        }
        QVERIFY(fixture.desktop.opened_paths.isEmpty());
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);

        press(window, "dont_save_button");
        QVERIFY(!message_window(app, "recovery_window"));
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QCOMPARE(fixture.read_log("Project"), EARLIER);
    }

    // A stored session covers the recovered one when it has exactly the same start and its stop is
    // the same or later. The recovered one here runs from 14:07:09 to 15:12:09 on 05-03-25. Where
    // covered is false, the recovered line has to be appended.
    void a_session_its_log_already_covers_is_not_appended_again_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("covered");
        const QByteArray earlier = EARLIER.left(EARLIER.indexOf("TOTAL"));
        // As a save that failed after its append leaves it: the line is there, the autosave
        // file too.
        QTest::newRow("the recovered line itself") << earlier + RECOVERED_LINE + "TOTAL: 01:35:00\n"
                                                   << true;
        // As STOP leaves it when it stored the session and could not remove the autosave file:
        // the same start, a later stop.
        QTest::newRow("the whole session stored by STOP")
            << earlier + "05-03-25 14:07:09 | 05-03-25 15:12:40 | TIME: 01:05:31\n"
                         "TOTAL: 01:35:31\n"
            << true;
        // The stop is equal to the recovered one, 15:12:09, and equal is enough.
        QTest::newRow("a stored session that stopped in the same second")
            << earlier + "05-03-25 14:07:09 | 05-03-25 15:12:09 | TIME: 01:05:00\n"
                         "TOTAL: 01:35:00\n"
            << true;
        // Two sessions that began in the same second stay apart unless one covers the other.
        QTest::newRow("a shorter session of the same start")
            << earlier + "05-03-25 14:07:09 | 05-03-25 14:07:30 | TIME: 00:00:21\n"
                         "TOTAL: 00:30:21\n"
            << false;
        // The stored span holds the whole recovered one, but it starts one second earlier, so it
        // counts as another session.
        QTest::newRow("a longer session of another start")
            << earlier + "05-03-25 14:07:08 | 05-03-25 16:00:00 | TIME: 01:52:52\n"
                         "TOTAL: 02:22:52\n"
            << false;
        // As text, 01-01-26 sorts before 05-03-25, so the stops have to be compared as dates for
        // this one to count as later.
        QTest::newRow("a stop in a later year, earlier as text")
            << earlier + "05-03-25 14:07:09 | 01-01-26 00:00:00 | TIME: 01:05:00\n"
                         "TOTAL: 01:35:00\n"
            << true;
        // A hand-edited log: blanks around a line change nothing.
        QTest::newRow("the session indented by hand")
            << earlier + " \t05-03-25 14:07:09 | 05-03-25 15:12:09 | TIME: 01:05:00 \n"
                         "TOTAL: 01:35:00\n"
            << true;
        // Only a start followed by the separator begins a session line.
        QTest::newRow("the start alone on a line")
            << earlier + "05-03-25 14:07:09\nTOTAL: 00:30:00\n"
            << false;
        // The right stamps are there, but a hyphen stands where the bar belongs, so the line is
        // not read as a session and covers nothing.
        QTest::newRow("the start and the stop with another separator")
            << earlier + "05-03-25 14:07:09 - 05-03-25 15:12:09 | TIME: 01:05:00\n"
                         "TOTAL: 01:35:00\n"
            << false;
    }
    void a_session_its_log_already_covers_is_not_appended_again() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, covered);
        AppFixture fixture;
        fixture.write_log("Project.txt", stored);
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        App& app = fixture.start();
        // Counted before the press, because the number of stored rows differs from case to case;
        // only the change by none or one matters.
        const int rows = app.widgets.tree->topLevelItemCount();
        press(message_window(app, "recovery_window"), "save_session_button");
        QVERIFY(!message_window(app, "recovery_window"));
        // The file goes in both outcomes. Left behind, it would offer the same session again at
        // the next start.
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        if (covered) {
            // A covered session leaves the log byte for byte as it was, TOTAL line included, and
            // the status line tells the user why no row was added.
            QCOMPARE(fixture.read_log("Project"), stored);
            QCOMPARE(app.widgets.tree->topLevelItemCount(), rows);
            QCOMPARE(app.widgets.status_label->text(),
                     QString("⚠️ Session was already in Project: nothing added"));
            QCOMPARE(app.widgets.status_label->palette().color(QPalette::WindowText),
                     QColor("#091580"));
        } else {
            QVERIFY(fixture.read_log("Project").contains(RECOVERED_LINE));
            QCOMPARE(app.widgets.tree->topLevelItemCount(), rows + 1);
            QCOMPARE(app.widgets.status_label->text(),
                     QString("Enter Log name and press START to begin"));
        }
    }

    // Backup, OldOne and abcdef have six letters each, like the random endings QTemporaryFile
    // gives its files, so a removal of leftovers by name pattern would take the user's files too.
    // Recovery, ticks and STOP all run here because each of them writes or removes a file beside
    // these.
    void files_of_the_user_beside_the_saved_ones_stay_byte_for_byte() {
        AppFixture fixture;
        QDir().mkpath(fixture.log_folder());
        QDir().mkpath(appdata_folder(fixture));
        QMap<QString, QByteArray> theirs;
        for (const char* name :
             {"Work.txt.Backup", "Work.txt.OldOne", "Work.txt.abcdef", "Work.txt.bak"})
            theirs[fixture.log_folder() + "/" + name] = QByteArray("a copy: ") + name;
        theirs[appdata_folder(fixture) + "/autosave.txt.Backup"] = "a copy of the autosave file";
        for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
            write_bytes(it.key(), it.value());

        // A recovery, a session through two autosave ticks and STOP.
        leave_autosave_file(fixture, "Work\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n");
        App& app = fixture.start();
        // The recovery is answered first, so its line is already in Work when the new session of
        // the same log begins.
        press(message_window(app, "recovery_window"), "save_session_button");
        start_session(app, "Work");
        // Two ticks: the first creates the autosave file and the second replaces it, and STOP then
        // removes it.
        fixture.time.advance(2 * 60 * 1000);
        QVERIFY(QFile::exists(autosave_path(fixture)));
        AppFixture::click(app.widgets.stop_button);

        QVERIFY(fixture.read_log("Work").contains("TIME: 00:02:00\n"));
        // The two folders are read separately and joined, so the check holds whether or not one
        // lies inside the other.
        QMap<QString, QByteArray> now = files_under(fixture.home());
        now.insert(files_under(fixture.appdata()));
        // value() gives an empty array for a path that is gone, and none of the files is empty, so
        // a deleted file fails here just as a changed one does.
        for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
            QCOMPARE(now.value(it.key()), it.value());
    }

    // The link and the pipe are tried only outside Windows, where mkfifo is available.
    void only_a_regular_file_is_an_autosave_file_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
#ifndef Q_OS_WIN
        QTest::newRow("a link to a file") << "link";
        // Opening a pipe for reading waits until somebody writes to it, so a program that opened
        // it without looking at its kind first would hang at the start.
        QTest::newRow("a pipe") << "pipe";
#endif
    }
    // Whatever stands at the autosave path must neither be offered for recovery nor be removed or
    // changed by the start.
    void only_a_regular_file_is_an_autosave_file() {
        QFETCH(QString, kind);
        AppFixture fixture;
        QDir().mkpath(appdata_folder(fixture));
        const QString path = autosave_path(fixture);
        // Lies apart from the fixture's folders and holds a complete, valid record. If the link
        // were followed, the recovery window would open and give it away.
        QTemporaryDir outside;
        const QString target = outside.filePath("record.txt");
        write_bytes(target, PROJECT_AUTOSAVE);
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path + "/inside"));
        else if (kind == "link")
            QVERIFY(QFile::link(target, path));
#ifndef Q_OS_WIN
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif

        App& app = fixture.start();
        QVERIFY(app.widgets.window->findChildren<QDialog*>().isEmpty());
        // exists() looks through a link at its target, so isSymLink() is asked too and the link
        // itself counts as present.
        QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        QCOMPARE(read_bytes(target), PROJECT_AUTOSAVE);
        QVERIFY(!QFile::exists(fixture.log_path("Project")));
        if (kind == "folder")
            QVERIFY(QFileInfo(path + "/inside").isDir());
        if (kind == "link")
            QVERIFY(QFileInfo(path).isSymLink());
    }

    // Closing the program without an answer decides nothing, so the file has to be kept as it is,
    // and the session can still be saved at the second start.
    void the_window_left_open_is_offered_again_at_the_next_start() {
        AppFixture fixture;
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        QVERIFY(message_window(fixture.start(), "recovery_window"));
        // Several ticks pass while the window waits and no session runs; none of them may remove
        // or rewrite the file that is still to be answered.
        fixture.time.advance(5 * 60 * 1000);
        App& next = fixture.restart();
        QVERIFY(message_window(next, "recovery_window"));
        QCOMPARE(read_bytes(autosave_path(fixture)), PROJECT_AUTOSAVE);
        press(message_window(next, "recovery_window"), "save_session_button");
        QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
    }
};

QTEST_MAIN(TestAutosave)
#include "test_autosave.moc"
