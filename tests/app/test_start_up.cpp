// Start-up and the main window as the user first sees them.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "main_window.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

using namespace pellomar;
using pellomar::test::AppFixture;
using pellomar::test::start_session;

// Each test builds its own AppFixture, which supplies a home and a clock the test moves by hand.
// Files that should be found at start-up must be written before start(), and time passes for the
// program only through fixture.time, which makes the texts below exact.
class TestStartUp : public QObject {
    Q_OBJECT

  private slots:
    void first_start_on_an_empty_home() {
        AppFixture fixture;
        App& app = fixture.start();

        // Neither folder was made by the test, so their presence shows that start-up creates them.
        QVERIFY(QFileInfo(fixture.log_folder()).isDir());
        QVERIFY(QFileInfo(QDir(fixture.appdata()).filePath("Pellomar")).isDir());
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 0);
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:00"));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 0"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 0"));
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:00"));
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
        QCOMPARE(app.widgets.category_entry->text(), QString());
        QVERIFY(!app.session->running);
        // With no session the start time is absent altogether, not set to some zero value.
        QVERIFY(!app.session->start_time);
        QVERIFY(app.widgets.window->isVisible());
    }

    void window_is_fixed_centred_and_named() {
        AppFixture fixture;
        App& app = fixture.start();
        QMainWindow* window = app.widgets.window;

        QCOMPARE(window->size(), QSize(660, 531));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->windowTitle(), QString("Pellomar"));
        // The icon decodes at the sizes it carries, small and large.
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(window->windowIcon().pixmap(16).size(), QSize(16, 16));
        QCOMPARE(window->windowIcon().availableSizes().size(), 7);
        QVERIFY(!app.widgets.logo_photo.isNull());
        QCOMPARE(app.widgets.logo_photo.size(), QSize(95, 95));
        // The offscreen screen is 800 × 800.
        const QRect screen = window->screen()->geometry();
        // On the 800 × 800 screen this gives x = (800 - 660) / 2 = 70 and y = (800 - 531) / 2 =
        // 134, the half pixel being dropped.
        QCOMPARE(window->pos(), QPoint((screen.width() - 660) / 2, (screen.height() - 531) / 2));
        // The lookup goes by object name, so renaming one of these objects breaks the test even if
        // the window looks the same. Menus and the tree are widgets too, so one lookup type serves
        // for the whole list, and the missing name is the failure message.
        for (const char* name :
             {"category_entry", "search_button", "total_label", "logo_label", "version_label",
              "timer_label", "status_label", "start_button", "stop_button", "log_button",
              "folder_button", "tree", "total_logs_label", "total_sessions_label",
              "bottom_datetime_label", "menu_bar", "view_menu", "help_menu"})
            QVERIFY2(window->findChild<QWidget*>(name), name);
    }

    // Run once more on a screen lower than the window (see CMakeLists.txt): centred in the
    // available area, the title bar never above it.
    void the_main_window_is_centred_in_the_available_area() {
        // Empty in the ordinary run, and the size check is then skipped. Where it is set, as width
        // x height, it makes sure that the run really got the screen it was meant for.
        const QByteArray expected_screen = qgetenv("PELLOMAR_TEST_SCREEN");
        AppFixture fixture;
        App& app = fixture.start();
        QWidget* window = app.widgets.window;
        const QRect area = window->screen()->availableGeometry();
        if (!expected_screen.isEmpty())
            QCOMPARE(QString("%1x%2").arg(area.width()).arg(area.height()),
                     QString(expected_screen));
        // The lower bound of 0 matters when the area is smaller than the window: with a height of
        // 400, (400 - 531) / 2 is -65, which would push the title bar out of sight.
        const int x = std::max(0, (area.width() - MAIN_WIDTH) / 2);
        const int y = std::max(0, (area.height() - MAIN_HEIGHT) / 2);
        // The offsets count from the corner of the available area, which need not be at 0, 0 when
        // a panel takes up an edge of the screen.
        QCOMPARE(window->pos(), area.topLeft() + QPoint(x, y));
    }

    void menu_bar_holds_its_entries_in_order() {
        AppFixture fixture;
        App& app = fixture.start();
        // Separators appear as "---", so one comparison covers the texts, their order and their
        // grouping.
        const auto texts = [](QMenu* menu) {
            QStringList list;
            for (QAction* action : menu->actions())
                list << (action->isSeparator() ? QString("---") : action->text());
            return list;
        };
        QCOMPARE(app.widgets.view_menu->title(), QString("View"));
        QCOMPARE(texts(app.widgets.view_menu),
                 QStringList({"Refresh Table 🔄", "Report 📊", "---", "Compact View ↓"}));
        QCOMPARE(app.widgets.help_menu->title(), QString("Help"));
        QCOMPARE(texts(app.widgets.help_menu),
                 QStringList({"Quick Start 🚀", "View Readme 📄", "---", "Report an issue ⚠️"}));
        QVERIFY(!app.widgets.view_menu->isTearOffEnabled());
        QVERIFY(!app.widgets.help_menu->isTearOffEnabled());
    }

    void controls_carry_their_texts() {
        AppFixture fixture;
        App& app = fixture.start();
        QCOMPARE(app.widgets.search_button->text(), QString("🔍 SEARCH"));
        QCOMPARE(app.widgets.start_button->text(), QString("▶ START"));
        QCOMPARE(app.widgets.stop_button->text(), QString("⏹ STOP"));
        QCOMPARE(app.widgets.log_button->text(), QString("📄 VIEW LOG FILE"));
        QCOMPARE(app.widgets.folder_button->text(), QString("📂 OPEN LOGS"));
        QCOMPARE(app.widgets.version_label->text(), QString("Pellomar"));
        // These are the colours before any session: grey for STOP, green for START.
        QCOMPARE(app.widgets.stop_button->palette().color(QPalette::Button), QColor("#C6C6C6"));
        QCOMPARE(app.widgets.start_button->palette().color(QPalette::Button), QColor("#40DC35"));
        // No text is cut: each button is wide enough for its label.
        for (QPushButton* button :
             {app.widgets.search_button, app.widgets.start_button, app.widgets.stop_button,
              app.widgets.log_button, app.widgets.folder_button})
            QVERIFY2(button->sizeHint().width() <= button->width(),
                     qPrintable(button->objectName()));
    }

    void clock_shows_local_time_and_ticks_every_second() {
        AppFixture fixture;
        App& app = fixture.start();
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:07:09"));
        // Milliseconds of the fixture's clock; no real time passes. A second turns 14:07:09 into
        // 14:07:10, and a further minute makes it 14:08:10.
        fixture.time.advance(1000);
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:07:10"));
        fixture.time.advance(60 * 1000);
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:08:10"));
    }

    // One schedule for both: the timer's step every 500 ms, the clock's on every second tick,
    // a second after its own first run at start-up; besides it only autosave waits.
    void the_clock_and_the_timer_share_one_schedule() {
        AppFixture fixture;
        App& app = fixture.start();
        // One entry is the shared schedule, the other is autosave. A separate timer for the clock
        // would make it three.
        QCOMPARE(fixture.time.pending(), 2);
        start_session(app, "Work");
        fixture.time.advance(1000);
        // 1000 ms are two steps of 500 ms, and the clock label changes on the second of them.
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:07:10"));
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:01"));
        // The clock put 30 s ahead: the next tick is the timer's alone, the one after both.
        fixture.time.set_clock(fixture.time.local_now().addSecs(30));
        fixture.time.advance(500);
        // The session began at 14:07:09 and the clock now stands at 14:07:40.5, so 31 whole
        // seconds show: the elapsed time is taken from the clock, not from counted ticks. The
        // clock label did not have its turn and still shows the old second.
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:31"));
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:07:10"));
        fixture.time.advance(500);
        // The second tick falls at 14:07:41, and the label catches up with the whole jump at once.
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:07:41"));
        // A running session adds no schedule of its own, and a finished tick leaves none behind.
        QCOMPARE(fixture.time.pending(), 2);
    }

    // Its size is fixed, wide enough for any date and time: a new second lays nothing out.
    void the_clock_label_keeps_its_size() {
        AppFixture fixture;
        App& app = fixture.start();
        QLabel* clock = app.widgets.bottom_datetime_label;
        // Compared before any time passes, so the size is shown to be set at start-up and not only
        // to have stayed the same by chance.
        QCOMPARE(clock->minimumSize(), clock->maximumSize());
        const QSize size = clock->size();
        // A text made largely of eights takes much room in a proportional font. The size must
        // hold, and the text must still fit in it.
        fixture.time.set_clock(QDateTime(QDate(2088, 8, 28), QTime(8, 48, 8)));
        fixture.time.advance(1000);
        QCOMPARE(clock->text(), QString("28-08-2088  |  08:48:09"));
        QCOMPARE(clock->size(), size);
        QVERIFY(clock->sizeHint().width() <= clock->width());
    }

    void unreadable_log_folder_still_starts() {
        // The blocker must be in place before start(), because the log folder is made and read
        // there.
        AppFixture fixture;
        // A file where the log folder belongs: it can be neither made nor listed.
        QDir().mkpath(QFileInfo(fixture.log_folder()).path());
        // Opening a file for writing does not create missing folders, which is why the parent is
        // made first.
        QFile blocker(fixture.log_folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        App& app = fixture.start();
        QVERIFY(app.widgets.window->isVisible());
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 0);
        // Figures never read are unknown, not zero, and the status line says why for as long
        // as the folder stays unread.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: --"));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: --"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: --"));
        // The path appears in the message with the platform's own separators, so the expected text
        // is converted in the same way.
        const QString said =
            "❌ Log folder " + QDir::toNativeSeparators(fixture.log_folder()) + " is not a folder";
        QCOMPARE(app.widgets.status_label->text(), said);
        // Ten seconds let the shared schedule run many times. The clock label below moved on to
        // 14:07:19, so the program is alive while the message stays.
        fixture.time.advance(10 * 1000);
        QCOMPARE(app.widgets.status_label->text(), said);
        QCOMPARE(app.widgets.bottom_datetime_label->text(), QString("05-03-2025  |  14:07:19"));
    }

    // 106751991167300 days are 9223372036854720000 seconds, 55807 short of the largest signed
    // 64-bit number, so not even one more day fits into such a count. Twice the amount must give
    // the words in the second row, never a wrapped or negative figure.
    void totals_at_the_end_of_the_range_are_shown_exactly_or_as_too_large_data() {
        QTest::addColumn<QByteArrayList>("logs");
        QTest::addColumn<QString>("total");
        // The two time stamps are only an hour apart; the huge value stands in the TIME field
        // alone, and the expected total follows that field.
        const QByteArray huge = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: "
                                "106751991167300d 00:00:00\n";
        QTest::newRow("the largest day part a total can hold, to the second")
            << QByteArrayList{huge} << "TOTAL: 106751991167300d 00:00:00";
        QTest::newRow("two of them add up past the range")
            << QByteArrayList{huge, huge} << "TOTAL: too large to show";
    }
    void totals_at_the_end_of_the_range_are_shown_exactly_or_as_too_large() {
        QFETCH(QByteArrayList, logs);
        QFETCH(QString, total);
        AppFixture fixture;
        // Each entry becomes a log of its own, Log0.txt, Log1.txt, so the overflow happens when
        // adding up across files.
        for (qsizetype i = 0; i < logs.size(); ++i)
            fixture.write_log(QStringLiteral("Log%1.txt").arg(i), logs[i]);
        App& app = fixture.start();
        QCOMPARE(app.widgets.total_label->text(), total);
        // The compact view has a total label of its own, which must show the same text, including
        // the words for a total that is too large.
        enter_compact_view(app);
        QCOMPARE(app.compact->compact_total_label->text(), total);
    }

    void existing_logs_fill_table_totals_and_counts() {
        AppFixture fixture;
        fixture.write_log("Work.txt", "05-03-25 09:00:00 | 05-03-25 09:05:00 | TIME: 00:05:00\n"
                                      "TOTAL: 00:05:00\n");
        fixture.write_log("Home.txt", "04-03-25 20:00:00 | 04-03-25 21:00:00 | TIME: 01:00:00\n"
                                      "04-03-25 22:00:00 | 04-03-25 22:00:30 | TIME: 30s\n"
                                      "TOTAL: 01:00:00\n");
        fixture.write_log("notes.md", "TIME: 10:00:00 | x\n");
        App& app = fixture.start();

        // The sum of the two TOTAL lines, 00:05:00 and 01:00:00. The session written as 30s is
        // counted and listed as a session but adds nothing here, and notes.md with its ten hours
        // is left out because it is not a .txt log.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:05:00"));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 2"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 3"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 3);
        // Rows run from the newest session to the oldest across all logs: Work on 5 March, then
        // Home at 22:00 and at 20:00 on 4 March. Row 1 is therefore the 30s session, shown in the
        // full 00:00:30 form.
        QCOMPARE(app.widgets.tree->topLevelItem(0)->text(0), QString("Work"));
        QCOMPARE(app.widgets.tree->topLevelItem(1)->text(3), QString("00:00:30"));
        // Filling the table must not make a row current, so the user starts with nothing chosen.
        QVERIFY(!app.widgets.tree->currentIndex().isValid());
    }
};

// These tests create real widgets, so the full QApplication is needed here, not the bare core one.
QTEST_MAIN(TestStartUp)
#include "test_start_up.moc"
