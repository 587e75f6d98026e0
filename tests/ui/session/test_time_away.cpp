// Time away while a session runs, in virtual time: a sleep is the wall clock set ahead while
// the monotonic clock stands, idle time is the fixture's idle source. The "Pellomar Away"
// window's three answers, its close, "Don't ask again", a second time away and the compact view.
#include "app_state.h"
#include "autosave_file.h"
#include "compact_state.h"
#include "compact_view.h"
#include "session_state.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/message_windows.h"
#include "time_away.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The two ways of being away that the tests play. The data tables carry the value as an int, and
// the test body casts it back.
enum class Away { sleep, idle };

const QString START = QStringLiteral("05-03-25 14:07:09");

// From a session started at 14:07:09: a sleep from 14:17:09 to 16:17:09, or no input from
// 14:12:09 to 14:52:09. The window is open afterwards.
void be_away(AppFixture& fixture, Away kind) {
    if (kind == Away::sleep) {
        fixture.time.advance(600'000);
        // Only the wall clock jumps, by two hours and a quarter second. The fraction puts the
        // wake-up between whole seconds, and the message still has to read 16:17:09.
        fixture.time.set_clock(fixture.time.local_now().addSecs(7200).addMSecs(250));
        // The jump is noticed at a tick, so time has to run a little before the window can be
        // there.
        fixture.time.advance(500);
        return;
    }
    // The idle time is built from three inputs: one at the start, one after 300 s (14:12:09) and
    // one 2400 s later (14:52:09). The gap between the last two is the 40 minutes away.
    fixture.idle_source = true;
    fixture.input();
    fixture.time.advance(300'000);
    fixture.input();
    fixture.time.advance(2'400'000);
    fixture.input();
    // The last input is seen only at the next tick, up to half a second after it was made; the new
    // session's timer in the_three_answers depends on this.
    fixture.time.advance(500);
}

QDialog* away_window(App& app) {
    return message_window(app, "away_window");
}

// With no window open it gives a marker text, so a comparison fails with a readable message
// instead of following a null pointer.
QString away_text(App& app) {
    QDialog* window = away_window(app);
    return window ? window->findChild<QLabel*>("away_label")->text() : QStringLiteral("<none>");
}

} // namespace

class TestTimeAway : public QObject {
    Q_OBJECT

  private slots:
    void the_three_answers_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stop_button");
        // Empty: nothing stored, the session runs on from its start.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("status");
        const QString slept =
            "You were away from 14:17:09 to 16:17:09 (02:00:00) while Project ran.";
        const QString idle =
            "You were away from 14:12:09 to 14:52:09 (00:40:00) while Project ran.";
        // The stored session ends where the time away begins: 14:07:09 to 14:17:09 is ten minutes,
        // and the two hours asleep are not counted.
        const QByteArray slept_line = "05-03-25 14:07:09 | 05-03-25 14:17:09 | TIME: 00:10:00\n"
                                      "TOTAL: 00:10:00\n";
        // Here the last input is the end: 14:07:09 to 14:12:09 is five minutes.
        const QByteArray idle_line = "05-03-25 14:07:09 | 05-03-25 14:12:09 | TIME: 00:05:00\n"
                                     "TOTAL: 00:05:00\n";
        QTest::newRow("slept, kept")
            << int(Away::sleep) << "away_keep_button" << slept << "STOP AT 14:17:09" << QByteArray()
            << "Session started " + START;
        // "escape" is no button's name; the test body takes it as the sign to press the key, and
        // expects the same outcome as for the keep button.
        QTest::newRow("slept, closed with Escape: kept")
            << int(Away::sleep) << "escape" << slept << "STOP AT 14:17:09" << QByteArray()
            << "Session started " + START;
        QTest::newRow("slept, stopped when the sleep began")
            << int(Away::sleep) << "away_stop_button" << slept << "STOP AT 14:17:09" << slept_line
            << "Session saved: 00:10:00 to Project";
        // Started again when the user came back, not at the answer a minute later.
        QTest::newRow("slept, stopped then and started again at the wake-up")
            << int(Away::sleep) << "away_stop_start_button" << slept << "STOP AT 14:17:09"
            << slept_line << "Session started 05-03-25 16:17:09";
        QTest::newRow("no input, kept")
            << int(Away::idle) << "away_keep_button" << idle << "STOP AT 14:12:09" << QByteArray()
            << "Session started " + START;
        QTest::newRow("no input, stopped at the last input")
            << int(Away::idle) << "away_stop_button" << idle << "STOP AT 14:12:09" << idle_line
            << "Session saved: 00:05:00 to Project";
        QTest::newRow("no input, stopped then and started again at the first input")
            << int(Away::idle) << "away_stop_start_button" << idle << "STOP AT 14:12:09"
            << idle_line << "Session started 05-03-25 14:52:09";
    }
    // Checks the open window first, lets a minute pass without an answer, then answers and
    // compares the status, the log, the table and the timer. Rows that keep the time return early,
    // since nothing was stored.
    void the_three_answers() {
        QFETCH(int, kind);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(QString, stop_button);
        QFETCH(QByteArray, stored);
        QFETCH(QString, status);
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        // Kept to show later that keeping the time leaves the start exactly as it was, not merely
        // the same to the second.
        const double started = *app.session->start_time;
        be_away(fixture, Away(kind));

        QDialog* window = away_window(app);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Pellomar Away"));
        QCOMPARE(QApplication::activeModalWidget(), window);
        QCOMPARE(away_text(app), text);
        QCOMPARE(button_of(window, "away_stop_button")->text(), stop_button);
        // In a Qt button text a single ampersand marks a shortcut key, so it is doubled to be
        // shown as one.
        QCOMPARE(button_of(window, "away_stop_start_button")->text(),
                 stop_button + " && START AGAIN");
        QCOMPARE(button_of(window, "away_keep_button")->text(), QString("KEEP THE TIME"));
        QVERIFY(!window->findChild<QCheckBox*>("away_dont_ask")->isChecked());
        // Nothing changes while it asks; the autosave goes on.
        fixture.time.advance(60'000);
        QVERIFY(app.session->running);
        QVERIFY(autosave_file_exists(app.storage.AUTOSAVE_FILE));

        if (answer == "escape") {
            QTest::keyClick(window, Qt::Key_Escape);
            // This way of closing does not go through press(), so pending deletions are carried
            // out here before the window is looked for again.
            flush_deletes();
        } else {
            press(window, qPrintable(answer));
        }
        QVERIFY(!away_window(app));
        QCOMPARE(app.widgets.status_label->text(), status);
        // A kept session has written nothing: its start is untouched and the log file does not
        // even exist yet.
        if (stored.isEmpty()) {
            QCOMPARE(app.session->start_time, std::optional<double>(started));
            QVERIFY(!QFile::exists(fixture.log_path("Project")));
            return;
        }
        QCOMPARE(fixture.read_log("Project"), stored);
        const QByteArray line = stored.split('\n').first();
        const TableEntry top = table_entries(app.widgets.tree).front();
        // Puts the log line together again from the table's top row, so the table and the file
        // have to agree on start, stop and duration.
        QCOMPARE(top.start + " | " + top.stop + " | TIME: " + top.duration, QString(line));
        QCOMPARE(app.widgets.total_label->text(), "TOTAL: " + top.duration);
        // Of the two answers that store a session, only the one that starts again leaves one
        // running.
        QCOMPARE(app.session->running, answer == "away_stop_start_button");
        if (!app.session->running)
            return;
        // The minute the window stood open belongs to the new session, and after no input so
        // does the half second before the tick saw the input.
        fixture.time.advance(500);
        // After a sleep the count is 60 s of open window and the 0.5 s above, shown as 00:01:00.
        // After no input the 0.5 s before the tick is added, which makes 61 s.
        QCOMPARE(app.widgets.timer_label->text(),
                 QString(Away(kind) == Away::sleep ? "⏱ 00:01:00" : "⏱ 00:01:01"));
    }

    // STOP AT that cannot store the session keeps the answer: the session stands at the chosen
    // stop (or its successor runs from the return), a crash recovers it up to there, nothing
    // asks again, and the next STOP stores it as chosen.
    void a_chosen_stop_that_could_not_be_stored_is_kept_for_the_next_stop_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("status");
        // Both answers store this same first line; they differ in what follows it.
        const QByteArray first = "05-03-25 14:07:09 | 05-03-25 14:17:09 | TIME: 00:10:00\n";
        QTest::newRow("STOP AT") << "away_stop_button"
                                 << "⏱ 00:10:00" << first + "TOTAL: 00:10:00\n"
                                 << "Session saved: 00:10:00 to Project";
        // The second session runs through the 120 s after the answer, 600 s awake and 7200 s
        // asleep: 7920 s, or 02:12:00. With the first ten minutes the total is 02:22:00.
        QTest::newRow("STOP AT & START AGAIN")
            << "away_stop_start_button"
            << "⏱ 00:02:00"
            << first + "05-03-25 16:17:09 | 05-03-25 18:29:09 | TIME: 02:12:00\n"
                       "TOTAL: 02:22:00\n"
            << "Session saved: 02:12:00 to Project";
    }
    void a_chosen_stop_that_could_not_be_stored_is_kept_for_the_next_stop() {
        QFETCH(QString, answer);
        QFETCH(QString, timer);
        QFETCH(QByteArray, stored);
        QFETCH(QString, status);
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        be_away(fixture, Away::sleep);
        // Every save in the folder fails while a folder has the lock file's name.
        const QString lock = QDir(fixture.log_folder()).filePath(".pellomar-lock");
        // The name has to be free before a folder can be made under it, so a lock file that is
        // already there goes first.
        QFile::remove(lock);
        QVERIFY(QDir().mkdir(lock));
        press(away_window(app), qPrintable(answer));
        QCOMPARE(app.widgets.status_label->text(),
                 QString("❌ Session not saved: .pellomar-lock in the log folder is a folder: "
                         "remove it"));
        // The session counts as running after the failed save for both answers, which is what lets
        // the later STOP store it.
        QVERIFY(app.session->running);

        // Two minutes tell the answers apart: the stopped session's timer stands at 00:10:00,
        // while the successor's has moved to 00:02:00.
        fixture.time.advance(120'000);
        QCOMPARE(app.widgets.timer_label->text(), timer);
        // The autosave file holds the chosen stop for both answers, even while the successor runs,
        // so a recovery would not count the time away.
        QVERIFY(read_autosave_file(app.storage.AUTOSAVE_FILE, app.storage.LOG_FOLDER).stop ==
                "05-03-25 14:17:09");
        // Two hours more asleep: dropped, or the new session's.
        be_away(fixture, Away::sleep);
        QVERIFY(!away_window(app));

        // With the folder gone the lock can be taken again, and the STOP below gets through.
        QVERIFY(QDir().rmdir(lock));
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Project"), stored);
        QCOMPARE(app.widgets.status_label->text(), status);
        QVERIFY(!app.session->running);
        // The autosave file may go only once the log holds the session; left behind, it would
        // offer the same session for recovery.
        QVERIFY(!autosave_file_exists(app.storage.AUTOSAVE_FILE));
    }

    // Laid out from its text: every line of the message has room above the check box, and a
    // hand-made name of hundreds of characters gives up its middle instead of filling the screen.
    void the_window_has_room_for_its_whole_message_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        QTest::newRow("a short name") << "Project" << false;
        // With ".txt" the file name comes to 254 characters, just under the 255 that common file
        // systems allow.
        QTest::newRow("a name of 250 characters") << QString(250, 'W') << true;
    }
    void the_window_has_room_for_its_whole_message() {
        QFETCH(QString, name);
        QFETCH(bool, elided);
        AppFixture fixture;
        // The log is there before the program starts, so the session runs on an existing file with
        // this name.
        fixture.write_log(name + ".txt", "");
        App& app = fixture.start();
        start_session(app, name);
        be_away(fixture, Away::sleep);
        QDialog* window = away_window(app);
        QVERIFY(window);
        const auto* label = window->findChild<QLabel*>("away_label");
        // U+2026 is the ellipsis that takes the place of the name's middle; the short name must be
        // shown without one.
        QCOMPARE(label->text().contains(QChar(0x2026)), elided);
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last lines.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        const QWidget* dont_ask = window->findChild<QCheckBox*>("away_dont_ask");
        QVERIFY(label->geometry().bottom() < dont_ask->geometry().top());
        const QWidget* again = button_of(window, "away_stop_start_button");
        // The button's bottom edge is converted to the window's coordinates, since its own
        // geometry is relative to its direct parent.
        QVERIFY(again->mapTo(window, QPoint(0, again->height())).y() <= window->height());
        QVERIFY(window->height() < 400);
    }

    // Three sleeps: the first is answered with the box ticked, the second falls in the same
    // session and stays silent, the third falls in the next session and is asked about again.
    void dont_ask_again_holds_until_the_session_stops() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        be_away(fixture, Away::sleep);
        QDialog* window = away_window(app);
        QVERIFY(window);
        window->findChild<QCheckBox*>("away_dont_ask")->setChecked(true);
        press(window, "away_keep_button");
        be_away(fixture, Away::sleep);
        QVERIFY(!away_window(app));
        QVERIFY(app.session->running);
        // STOP and START begin a new session on the same log, so it is the session and not the
        // log's name that the choice belongs to.
        AppFixture::click(app.widgets.stop_button);
        AppFixture::click(app.widgets.start_button);
        be_away(fixture, Away::sleep);
        QVERIFY(away_window(app));
    }

    void a_second_time_away_extends_the_open_window() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        be_away(fixture, Away::sleep);
        QDialog* first = away_window(app);
        // The fractions of the two sleeps add up to a full second: 7200.25 s and 1800.75 s make
        // 9001 s, the 02:30:01 in the message. Rounding each sleep down by itself would lose that
        // second.
        fixture.time.set_clock(fixture.time.local_now().addSecs(1800).addMSecs(750));
        fixture.time.advance(500);
        // It has to be the same window with new text; a second one on top would ask twice about
        // one stretch of time.
        QCOMPARE(away_window(app), first);
        QCOMPARE(app.widgets.window->findChildren<QDialog*>("away_window").size(), 1);
        QCOMPARE(away_text(app),
                 QString("You were away from 14:17:09 to 16:47:10 (02:30:01) while Project ran."));
        // The stop on offer stays at the beginning of the first sleep, however far the end moves.
        QCOMPARE(button_of(first, "away_stop_button")->text(), QString("STOP AT 14:17:09"));
    }

    // The sleep and the missing input are two signs of one absence, and one answer has to settle
    // both.
    void a_sleep_the_idle_time_counts_too_is_asked_about_once() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        fixture.idle_source = true;
        fixture.input();
        fixture.time.advance(600'000);
        // Woken without a key: the idle time holds the sleep as well.
        fixture.time.set_clock(fixture.time.local_now().addSecs(7200));
        // By now there has been no input for 600 s and another 1000 s, even without counting the
        // sleep: well beyond the 899 s that what_is_no_time_away lets pass.
        fixture.time.advance(1'000'000);
        QDialog* window = away_window(app);
        QVERIFY(window);
        fixture.input();
        press(window, "away_keep_button");
        // The input made just before the answer ends the idle stretch; these ticks see it and must
        // not open a second window for it.
        fixture.time.advance(1000);
        QVERIFY(!away_window(app));
        QVERIFY(app.session->running);
    }

    void over_the_compact_view() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        enter_compact_view(app);
        be_away(fixture, Away::sleep);
        QDialog* window = away_window(app);
        QVERIFY(window);
        // The main window is hidden in this view, so the question belongs to the compact window
        // and stays on top as well.
        QCOMPARE(window->parentWidget(), app.compact->compact_window.data());
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!app.widgets.window->isVisible());
        press(window, "away_stop_button");
        // The answer given here reaches the compact view too: its timer is back at zero along with
        // the stopped session.
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:00"));
        QVERIFY(!app.session->running);
    }

    void what_is_no_time_away_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("slept_s");
        QTest::addColumn<int>("idle_s");
        // Each row fails one condition only: no session, a sleep one second short of five minutes,
        // no input for one second less than fifteen minutes, or a clock that moved backwards.
        QTest::newRow("a sleep with no session running") << false << 7200 << 0;
        QTest::newRow("a sleep of 4 minutes 59 seconds") << true << 299 << 0;
        QTest::newRow("14 minutes 59 seconds without input") << true << 0 << 899;
        QTest::newRow("the wall clock set back an hour") << true << -3600 << 0;
    }
    void what_is_no_time_away() {
        QFETCH(bool, running);
        QFETCH(int, slept_s);
        QFETCH(int, idle_s);
        AppFixture fixture;
        App& app = fixture.start();
        fixture.idle_source = true;
        if (running)
            start_session(app, "Project");
        // The idle time counts from this input, so the half second that follows is already part of
        // it.
        fixture.input();
        fixture.time.advance(500);
        // A zero leaves the clock alone. The sleep of 299 s really lasts 299.25 s and still must
        // not count.
        if (slept_s != 0)
            fixture.time.set_clock(fixture.time.local_now().addSecs(slept_s).addMSecs(250));
        // The half second already passed is taken off: 899 s becomes 898.5 s here, 899 s since the
        // input. Rows without idle time would come out negative, so they get 500 ms, enough for a
        // tick.
        fixture.time.advance(std::max<qint64>(500, qint64(idle_s) * 1000 - 500));
        fixture.input();
        // Gives the ticks after the input time to open a window, so that finding none means
        // something.
        fixture.time.advance(1000);
        QVERIFY(!away_window(app));
        // Whatever happened to the clock, the session is neither stopped nor started by it.
        QCOMPARE(app.session->running, running);
    }
};

QTEST_MAIN(TestTimeAway)
#include "test_time_away.moc"
