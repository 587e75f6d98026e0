// START, the timer tick and STOP, driven through the main window's widgets.
#include "app_state.h"
#include "log_file.h"
#include "session_controller.h"
#include "session_state.h"
#include "session_table.h"
#include "statistics.h"
#include "statistics_labels.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The mode bits themselves: WriteUser says what root may do, which is everything.
const QFileDevice::Permissions WRITE_BITS =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// The existence check comes first because a missing file has no permission bits at all and would
// otherwise pass as protected.
bool write_protected(const QString& path) {
    return QFileInfo::exists(path) && !(QFile::permissions(path) & WRITE_BITS);
}

} // namespace

// Drives whole sessions through the widgets against a simulated clock and checks the labels, the
// table and the files on disk. Each test builds its own AppFixture, so folders and time start
// afresh, and time moves only when the test calls advance() or set_clock(). START stores the name
// and locks the entry, ticks refresh the timer label from the clock, and STOP appends the line,
// removes the autosave file and updates the table and totals. Logs a test needs at start-up must
// be written before fixture.start().
class TestSessionController : public QObject {
    Q_OBJECT

  private slots:
    // One pass through a complete session, in the order a user sees it: the state while running,
    // the tick, the stored log, the idle state again, and last the status message giving way.
    // Later checks rest on earlier steps, since all of them share one simulated clock.
    void session_road_end_to_end() {
        AppFixture fixture;
        App& app = fixture.start();

        press_start(fixture.app(), "Project");
        QVERIFY(app.session->running);
        QCOMPARE(app.session->current_category, QString("Project"));
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));
        QVERIFY(!app.widgets.start_button->isEnabled());
        QVERIFY(!app.widgets.category_entry->isEnabled());
        QVERIFY(!app.widgets.search_button->isEnabled());
        QVERIFY(app.widgets.stop_button->isEnabled());
        QCOMPARE(button_colour(app.widgets.start_button), QColor("lightgray"));
        QCOMPARE(button_colour(app.widgets.stop_button), QColor("red"));
        QCOMPARE(app.widgets.stop_button->palette().color(QPalette::ButtonText), QColor("white"));
        // The name is on disk as soon as START is pressed, not first at STOP, and as bare bytes
        // without a line end.
        QFile config(QDir(fixture.appdata()).filePath("Pellomar/config.txt"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), QByteArray("Project"));

        fixture.time.advance(65 * 1000);
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:01:05"));
        // Nothing is written before STOP.
        QVERIFY(!QFileInfo::exists(fixture.log_path("Project")));

        // STOP takes its end time from the clock: 14:07:09 plus 65 seconds gives 14:08:14 and a
        // duration of 00:01:05. As this is the first session of the log, the TOTAL line equals it.
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Project"),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:08:14 | TIME: 00:01:05\n"
                            "TOTAL: 00:01:05\n"));
        QVERIFY(write_protected(fixture.log_path("Project")));
        QCOMPARE(table_entries(app.widgets.tree).front(),
                 (TableEntry{"Project", "05-03-25 14:07:09", "05-03-25 14:08:14", "00:01:05"}));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:01:05"));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 1"));
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:00"));
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:01:05 to Project"));
        QCOMPARE(text_colour(app.widgets.status_label), QColor("#1E7912"));
        QVERIFY(!app.session->running);
        // The start time is cleared together with the running flag, so an idle session never
        // carries an old start.
        QVERIFY(!app.session->start_time);
        QVERIFY(app.widgets.start_button->isEnabled());
        QVERIFY(app.widgets.category_entry->isEnabled());
        QVERIFY(app.widgets.search_button->isEnabled());
        QCOMPARE(app.widgets.category_entry->text(), QString("Project"));
        QCOMPARE(button_colour(app.widgets.start_button), QColor("#40DC35"));
        QCOMPARE(button_colour(app.widgets.stop_button), QColor("lightgray"));

        // The saved message stands for 2500 ms. Checking at 2499 and again one millisecond later
        // pins the limit from both sides, and the colour must go back to black along with the
        // text.
        fixture.time.advance(2499);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:01:05 to Project"));
        fixture.time.advance(1);
        QCOMPARE(app.widgets.status_label->text(), QString("Press START to begin"));
        QCOMPARE(text_colour(app.widgets.status_label), QColor("black"));
    }

    // Pairs the text as typed with the name the log gets. Outer blanks are trimmed first and
    // trailing dots removed after that, and the order shows in the results.
    void start_takes_the_log_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("log");
        // Trimming gives "Project." and dropping the dot gives "Project". In the other order the
        // dot would be shielded by the blank behind it and would stay.
        QTest::newRow("blanks trimmed, then the trailing dot") << "  Project. "
                                                               << "Project";
        // There is no second trim after the dots are gone, so "a .." becomes "a " with its blank,
        // and the file must be found under exactly that name.
        QTest::newRow("a blank left bare by the dots stays") << "a .."
                                                             << "a ";
        QTest::newRow("dots inside stay") << "v1.2"
                                          << "v1.2";
        QTest::newRow("emoji are part of a name") << "Café ☕"
                                                  << "Café ☕";
    }
    void start_takes_the_log_name() {
        QFETCH(QString, typed);
        QFETCH(QString, log);
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), typed);
        QVERIFY(app.session->running);
        QCOMPARE(app.session->current_category, log);
        // No time passes between START and STOP, so both stamps are equal. A session of zero
        // length is still stored.
        AppFixture::click(app.widgets.stop_button);
        QVERIFY(fixture.read_log(log).startsWith("05-03-25 14:07:09 | 05-03-25 14:07:09 | "));
    }

    // Each row gives a name START must turn down and the message it must show. Names that shrink
    // to nothing count as missing, not as invalid.
    void start_refuses_a_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString required = "❌ Log name is required to start!";
        const QString invalid = "❌ Invalid characters in log name!";
        const QString reserved = "❌ Reserved log name!";
        const QString too_long = "❌ Log name too long!";
        QTest::newRow("nothing typed") << "" << required;
        QTest::newRow("only blanks") << "   " << required;
        QTest::newRow("only dots") << "..." << required;
        // The blanks are trimmed and then the dots removed, which leaves an empty name.
        QTest::newRow("dots between blanks") << "  ...  " << required;
        QTest::newRow("a slash") << "a/b" << invalid;
        QTest::newRow("a colon") << "C:work" << invalid;
        // Only trailing dots are stripped, so the leading ones stay and the backslash is what gets
        // the name refused.
        QTest::newRow("a backslash") << "..\\up" << invalid;
        QTest::newRow("a device name of Windows") << "nul" << reserved;
        // The extension does not free a device name, just as lower case does not in the row above.
        QTest::newRow("a console device of Windows with an extension") << "CONOUT$.log" << reserved;
        QTest::newRow("a port with a superscript digit") << QString::fromUtf8("com³") << reserved;
    }
    void start_refuses_a_name() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), typed);

        QVERIFY(!app.session->running);
        QVERIFY(!app.session->start_time);
        QCOMPARE(app.widgets.status_label->text(), message);
        QCOMPARE(text_colour(app.widgets.status_label), QColor("#BA0606"));
        QVERIFY(app.widgets.start_button->isEnabled());
        QVERIFY(app.widgets.category_entry->isEnabled());
        // A refusal comes before anything is written: no log appears, and the bad name is not kept
        // in CONFIG_FILE for the next start either.
        QVERIFY(QDir(fixture.log_folder()).isEmpty());
        QVERIFY(!QFileInfo::exists(app.storage.CONFIG_FILE));
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    // The entry's limit is for new logs: a longer name reaches the entry only from the table.
    void a_name_over_the_limit_takes_sessions_only_into_a_log_made_by_hand() {
        AppFixture fixture;
        const QString made_by_hand(80, 'h');
        fixture.write_log(made_by_hand + ".txt",
                          "01-03-25 09:00:00 | 01-03-25 09:00:05 | TIME: 00:00:05\n"
                          "TOTAL: 00:00:05\n");
        App& app = fixture.start();
        // setText() puts in 76 characters, which the keyboard would not allow, so it is START
        // itself that must refuse the name here.
        app.widgets.category_entry->setText(QString(76, 'n'));
        AppFixture::click(app.widgets.start_button);
        QVERIFY(!app.session->running);
        QCOMPARE(app.widgets.status_label->text(), QString("❌ Log name too long!"));
        QCOMPARE(text_colour(app.widgets.status_label), QColor("#BA0606"));

        // Item views take mouse events on their viewport, and visualItemRect() is in viewport
        // coordinates, so the click goes there. It picks the only row, whose 80-character name
        // lands in the entry.
        QTest::mouseClick(
            app.widgets.tree->viewport(), Qt::LeftButton, {},
            app.widgets.tree->visualItemRect(app.widgets.tree->topLevelItem(0)).center());
        QCOMPARE(app.widgets.category_entry->text(), made_by_hand);
        AppFixture::click(app.widgets.start_button);
        QVERIFY(app.session->running);
        fixture.time.advance(3000);
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Session saved: 00:00:03 to ") + made_by_hand);
        // The total carries on from the stored one: 5 seconds by hand plus 3 from this session
        // make 00:00:08.
        QVERIFY(fixture.read_log(made_by_hand).endsWith("TIME: 00:00:03\nTOTAL: 00:00:08\n"));
    }

    void start_shows_the_stored_total_of_its_log() {
        AppFixture fixture;
        fixture.write_log("Work.txt", "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                                      "TOTAL: 01:00:00\n");
        fixture.write_log("Other.txt", "01-03-25 09:00:00 | 01-03-25 09:00:05 | TIME: 00:00:05\n"
                                       "TOTAL: 00:00:05\n");
        App& app = fixture.start();
        // At start-up the label sums both logs, one hour plus five seconds. START narrows it to
        // the hour of Work alone.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:00:05"));
        press_start(fixture.app(), "Work");
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:00:00"));
        // The table is not reloaded at START.
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 2);
    }

    void a_day_long_session_carries_a_day_part() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Marathon");
        // set_clock() moves the clock without running any tick, so the advance after it is needed
        // to refresh the label. The jump of 25 hours and one second ends at 15:07:10 on the next
        // day, shown as 1d 01:00:01.
        fixture.time.set_clock(pellomar::test::default_start().addSecs(25 * 3600 + 1));
        fixture.time.advance(500);
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 1d 01:00:01"));
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Marathon"),
                 QByteArray("05-03-25 14:07:09 | 06-03-25 15:07:10 | TIME: 1d 01:00:01\n"
                            "TOTAL: 1d 01:00:01\n"));
        QCOMPARE(table_entries(app.widgets.tree).front().duration, QString("1d 01:00:01"));
    }

    void clock_set_back_shows_zero_elapsed() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Project");
        fixture.time.advance(3000);
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:03"));
        // The clock now stands an hour before the start, which makes the difference negative. The
        // label must show zero and not a minus sign or a huge number.
        fixture.time.set_clock(pellomar::test::default_start().addSecs(-3600));
        fixture.time.advance(500);
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:00"));
    }

    void timer_counts_from_the_start_not_by_ticks() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Project");
        // A busy moment: the clock runs on while no tick comes.
        fixture.time.set_clock(pellomar::test::default_start().addSecs(42));
        fixture.time.advance(500);
        // Ticks were missed for 42 seconds, and half a second of ticking is enough to catch up. A
        // timer that added up its ticks would still be near zero.
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:42"));
    }

    void stop_while_idle_changes_nothing() {
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Project");
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
        // This is the colour the button has from start-up. After a finished session it is
        // lightgray instead, so the exact value also shows that the idle STOP did not run the
        // reset.
        QCOMPARE(button_colour(app.widgets.stop_button), QColor("#C6C6C6"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 0);
        QVERIFY(QDir(fixture.log_folder()).isEmpty());
        // The one schedule of the clock and the timer tick, and autosave's; no restore.
        QCOMPARE(fixture.time.pending(), 2);
    }

    void two_sessions_in_one_second_are_two_lines() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Quick");
        // The two sessions take 200 ms each, so all four stamps fall into the second 14:07:09 and
        // the two lines come out identical. Both must be kept and counted, with no merging of
        // duplicates.
        fixture.time.advance(200);
        AppFixture::click(app.widgets.stop_button);
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(200);
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Quick"),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:07:09 | TIME: 00:00:00\n"
                            "05-03-25 14:07:09 | 05-03-25 14:07:09 | TIME: 00:00:00\n"
                            "TOTAL: 00:00:00\n"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 2);
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));
    }

    void entry_is_locked_while_running() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Project");
        QVERIFY(!app.widgets.category_entry->hasFocus());
        // The keys are sent straight to the entry although it has no focus, so it is the lock on
        // the entry that has to keep them out.
        AppFixture::type(app.widgets.category_entry, "xyz");
        QTest::keyClick(app.widgets.category_entry, Qt::Key_Backspace);
        QCOMPARE(app.widgets.category_entry->text(), QString("Project"));
        QCOMPARE(app.widgets.category_entry->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(app.widgets.category_entry->palette().color(QPalette::Disabled, QPalette::Base),
                 QColor("#E5E5E5"));
        // Nor can a second START replace the running session.
        start_timer(app);
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));

        AppFixture::click(app.widgets.stop_button);
        QVERIFY(app.widgets.category_entry->isEnabled());
        // The context menu is switched off for the length of the session, and STOP has to give it
        // back with the entry.
        QVERIFY(app.widgets.category_entry->contextMenuPolicy() != Qt::NoContextMenu);
    }

    // STOP shows the log's total and the counts from the bytes the append wrote: no log is
    // read back, and the figures are those of a fresh reading.
    void stop_reads_no_log_back() {
        AppFixture fixture;
        fixture.write_log("Work.txt", "05-03-25 09:00:00 | 05-03-25 09:05:00 | TIME: 00:05:00\n"
                                      "TOTAL: 00:05:00\n");
        fixture.write_log("Home.txt", "04-03-25 20:00:00 | 04-03-25 21:00:00 | TIME: 01:00:00\n");
        App& app = fixture.start();
        *app.log_cache = cache_of_old_logs();
        // Brings the figures up to date with the newly assigned cache before the session starts,
        // so the read count taken below is not mixed up with this work.
        update_statistics(app);
        start_session(app, "Work");
        fixture.time.advance(61 * 1000);
        // Taken right before the click, so that any log read during STOP shows up as a difference.
        const qint64 reads = app.log_cache->files_read();
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(app.log_cache->files_read(), reads);
        const QString folder = fixture.log_folder();
        // Checked twice on purpose: against a fresh reading of the file, which would expose a
        // cache gone stale, and against the worked figure, 00:05:00 plus 00:01:01.
        QCOMPARE(app.widgets.total_label->text(),
                 "TOTAL: " + format_time(double(fresh_total(fixture.log_path("Work")))));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:06:01"));
        QCOMPARE(app.widgets.total_sessions_label->text(),
                 QStringLiteral("TOTAL SESSIONS: %1").arg(fresh_counts(folder).total_sessions));
        // One stored line in Work, one in Home, which has no TOTAL line, and the session just
        // stopped.
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 3"));
    }

    void stop_removes_the_autosave_file_right_after_the_append() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Project");
        // Long enough for the first autosave, which comes a minute in. Without the file there, its
        // removal at STOP would prove nothing.
        fixture.time.advance(61 * 1000);
        QVERIFY(QFileInfo::exists(app.storage.AUTOSAVE_FILE));
        // Seen from the first step after the append: the file must already be gone, or a
        // crash there would offer the stored session again.
        bool autosave_at_the_table = true;
        // The lambda runs inside the click, at the moment the new row enters the table. The flag
        // starts as true, so the test also fails if no row is ever inserted.
        QObject::connect(
            app.widgets.tree->model(), &QAbstractItemModel::rowsInserted, app.widgets.tree,
            [&] { autosave_at_the_table = QFileInfo::exists(app.storage.AUTOSAVE_FILE); });
        AppFixture::click(app.widgets.stop_button);
        QVERIFY(!autosave_at_the_table);
        QVERIFY(!QFileInfo::exists(app.storage.AUTOSAVE_FILE));
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:01:01 to Project"));
    }

    void the_last_name_file_replaces_a_link_and_leaves_its_target() {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut on Windows, not a link");
#endif
        AppFixture fixture;
        App& app = fixture.start();
        // The target gets a folder of its own, so that a stray file left beside it can be seen at
        // the end.
        QTemporaryDir outside;
        const QString target = outside.filePath("elsewhere.txt");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not Pellomar's");
        file.close();
        // Planted after start-up, so that START is what meets the link when it stores the name.
        QVERIFY(QFile::link(target, app.storage.CONFIG_FILE));
        press_start(fixture.app(), "Project");
        // The link itself must give way to an ordinary file. Writing through it would put
        // "Project" into the target.
        QVERIFY(!QFileInfo(app.storage.CONFIG_FILE).isSymLink());
        QFile config(app.storage.CONFIG_FILE);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), QByteArray("Project"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not Pellomar's"));
        // Hidden entries are listed too, so a temporary file made next to the link's target and
        // left there would be noticed.
        QCOMPARE(
            QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"elsewhere.txt"});
    }
};

QTEST_MAIN(TestSessionController)
#include "test_session_controller.moc"
