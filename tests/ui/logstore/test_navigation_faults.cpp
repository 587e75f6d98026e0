// A log file that cannot be read, during a search, a refresh and a row selection. Runs under
// the LD_PRELOAD fault library, which fails every open of one file.
#include "app_state.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/faults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <dlfcn.h>
#include <functional>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// One session of one hour. Together with PLAY's ten minutes it gives the figures expected of a
// full reading: 01:00:00 + 00:10:00 = 01:10:00, two logs, two sessions.
const QByteArray WORK = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                        "TOTAL: 01:00:00\n";
const QByteArray PLAY = "03-03-25 20:00:00 | 03-03-25 20:10:00 | TIME: 00:10:00\n"
                        "TOTAL: 00:10:00\n";
// The text names Work.txt, so the tests that compare with it make Work the unreadable log and
// leave Play readable. Permission denied is the system's wording for the EACCES set in Unreadable.
const QString CANNOT_READ = QStringLiteral("❌ Cannot read Work.txt: Permission denied");

// Every open of the file fails while this lives.
struct Unreadable {
    // The faults are passed through the environment of this process, so they can be switched on
    // and off while the app runs. The path is set before the fault itself, and the destructor
    // clears the two in reverse, so a fault is not in force without its target.
    explicit Unreadable(const QString& path) {
        qputenv("PELLOMAR_FAULT_DIR", path.toUtf8());
        qputenv("PELLOMAR_FAULTS", "open:1+:EACCES");
    }
    ~Unreadable() {
        qunsetenv("PELLOMAR_FAULTS");
        qunsetenv("PELLOMAR_FAULT_DIR");
    }
    // A copy would clear the variables in its own destructor and end the fault while the first
    // object still lives.
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;
};

const QString FOLDER_UNREAD = QStringLiteral("❌ Cannot read log folder: Input/output error");

// The labels of the figures read from the whole folder.
QStringList figures(const App& app) {
    // The order is total, logs, sessions, and the expected lists below rely on it. The first label
    // follows the name in the entry: with Play searched for it holds Play's total, with an empty
    // entry the sum over the folder.
    return {app.widgets.total_label->text(), app.widgets.total_logs_label->text(),
            app.widgets.total_sessions_label->text()};
}

// Clearing first makes the typed name replace the old one instead of being added to it. An empty
// name leaves the entry blank, and the search then reads the whole folder.
void search(App& app, const QString& name) {
    app.widgets.category_entry->clear();
    AppFixture::type(app.widgets.category_entry, name);
    AppFixture::click(app.widgets.search_button);
}

} // namespace

class TestNavigationFaults : public QObject {
    Q_OBJECT

  private slots:
    // Without the preloaded library the environment variables would have no effect and the files
    // would open normally. Qt Test runs none of the test functions when initTestCase fails, so the
    // missing library is reported once, by this message.
    void initTestCase() {
        QVERIFY2(dlsym(RTLD_DEFAULT, "pellomar_fault_hits"), "the fault library is not preloaded");
    }

    void a_search_for_an_unreadable_log_shows_no_total_and_says_so_until_it_reads() {
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        // Play goes first so that a total of 00:10:00 and a Play row are on screen. A failed
        // search for Work that left the old total standing would then be caught.
        search(app, "Play");
        {
            // The block ends the fault: the destructor runs at its closing brace, and the search
            // for Work after it can read the file again.
            const Unreadable unreadable(fixture.log_path("Work"));
            search(app, "Work");
            QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
            QCOMPARE(status_colour(app), QColor("#BA0606"));
            // No other log's total beside its name; the table keeps what it showed.
            QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: --"));
            QCOMPARE(table_names(app), QStringList{"Play"});
            // Ten seconds is four times the 2500 ms after which passing messages give way in these
            // tests, so a notice still shown here does not time out.
            fixture.time.advance(10 * 1000);
            QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
            // Another log that reads leaves the notice of this one.
            search(app, "Play");
            QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:10:00"));
            QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
        }
        search(app, "Work");
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:00:00"));
        // Reading Work itself ends the notice. The idle text is the short one because the entry
        // holds a log name; with an empty entry it asks for a name too.
        QCOMPARE(app.widgets.status_label->text(), QString("Press START to begin"));
    }

    void a_log_unreadable_at_start_up_leaves_the_figures_that_lack_it_unknown() {
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        {
            // The fault is in place before the app starts, so there is no earlier reading of Work
            // to fall back on.
            const Unreadable unreadable(fixture.log_path("Work"));
            App& app = fixture.start();
            // Shows that the start did run into the fault; otherwise the checks below would be
            // testing an ordinary start.
            QVERIFY(fault_hits() > 0);
            // Every log listed counts as a log; the sessions and the total lack one.
            QCOMPARE(figures(app),
                     (QStringList{"TOTAL: --", "TOTAL LOGS: 2", "TOTAL SESSIONS: --"}));
            QCOMPARE(table_names(app), QStringList{"Play"});
            QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
            QCOMPARE(status_colour(app), QColor("#BA0606"));
            // A second reading of the whole folder that fails in the same way must not turn the
            // unknown total into Play's 00:10:00 alone.
            search(app, QString());
            QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: --"));
            QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
        }
        // The first reading that has it gives what lacked it, and the notice ends.
        App& app = fixture.app();
        app.widgets.refresh_table_action->trigger();
        QCOMPARE(figures(app),
                 (QStringList{"TOTAL: 01:10:00", "TOTAL LOGS: 2", "TOTAL SESSIONS: 2"}));
        QCOMPARE(table_names(app), (QStringList{"Play", "Work"}));
        // Lets the message of the refresh run out, so that the text underneath is seen: the idle
        // one, not the notice about Work.
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    void a_folder_unreadable_at_start_up_shows_no_figure_as_zero_until_it_is_read() {
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        const QStringList unknown{"TOTAL: --", "TOTAL LOGS: --", "TOTAL SESSIONS: --"};
        {
            // Here the folder itself fails to open, so not even the names of the logs are known.
            // That is why the count of logs is unknown too, unlike the case of one unreadable
            // file, where it stays 2.
            const Faults unreadable(fixture.log_folder(), "open:1+:EIO");
            App& app = fixture.start();
            QVERIFY(fault_hits() > 0);
            QCOMPARE(figures(app), unknown);
            QCOMPARE(app.widgets.tree->topLevelItemCount(), 0);
            fixture.time.advance(10 * 1000);
            QCOMPARE(app.widgets.status_label->text(), FOLDER_UNREAD);
            QCOMPARE(status_colour(app), QColor("#BA0606"));
            // Another message has its time, and the notice comes back after it.
            AppFixture::click(app.widgets.start_button);
            QCOMPARE(app.widgets.status_label->text(), QString("❌ Log name is required to start!"));
            fixture.time.advance(2500);
            QCOMPARE(app.widgets.status_label->text(), FOLDER_UNREAD);
            // A refresh that fails again must leave the dashes and the empty table, and not count
            // the unread folder as one with no logs.
            app.widgets.refresh_table_action->trigger();
            QCOMPARE(figures(app), unknown);
            QCOMPARE(app.widgets.tree->topLevelItemCount(), 0);
            fixture.time.advance(2500);
            QCOMPARE(app.widgets.status_label->text(), FOLDER_UNREAD);
        }
        App& app = fixture.app();
        app.widgets.refresh_table_action->trigger();
        QCOMPARE(figures(app),
                 (QStringList{"TOTAL: 01:10:00", "TOTAL LOGS: 2", "TOTAL SESSIONS: 2"}));
        QCOMPARE(table_names(app), (QStringList{"Play", "Work"}));
        QCOMPARE(app.widgets.status_label->text(), QString("✅ Table refreshed"));
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    void a_folder_that_becomes_unreadable_keeps_the_figures_and_the_table_last_read() {
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        // Taken from a good reading, and checked against known values so that the later
        // comparisons do not merely match one wrong state with another.
        const QStringList shown = figures(app);
        QCOMPARE(shown, (QStringList{"TOTAL: 01:10:00", "TOTAL LOGS: 2", "TOTAL SESSIONS: 2"}));
        {
            const Faults unreadable(fixture.log_folder(), "open:1+:EIO");
            // The two ways of reading the whole folder, run one after the other under the same
            // fault. Both lambdas are wrapped in std::function because a braced list needs
            // elements of one type.
            for (const auto& read :
                 {std::function<void()>([&] { app.widgets.refresh_table_action->trigger(); }),
                  std::function<void()>([&] { search(app, QString()); })}) {
                read();
                QCOMPARE(figures(app), shown);
                QCOMPARE(table_names(app), (QStringList{"Play", "Work"}));
                QCOMPARE(app.widgets.status_label->text(), FOLDER_UNREAD);
                fixture.time.advance(10 * 1000);
                QCOMPARE(app.widgets.status_label->text(), FOLDER_UNREAD);
            }
            QVERIFY(fault_hits() > 0);
        }
        // The first reading that succeeds ends the notice.
        search(app, QString());
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    void a_refresh_shows_every_readable_log_and_names_the_one_it_could_not_read() {
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        // Leaves Play in the entry, so after the refresh the total is Play's own and stays known
        // at 00:10:00, while the number of sessions spans both logs and is unknown.
        search(app, "Play");
        const Unreadable unreadable(fixture.log_path("Work"));

        app.widgets.refresh_table_action->trigger();
        // The refresh still counts as done, since the folder was listed and Play was read. Its
        // message comes first, and the notice about Work follows once that has run out.
        QCOMPARE(app.widgets.status_label->text(), QString("✅ Table refreshed"));
        QCOMPARE(table_names(app), QStringList{"Play"});
        QCOMPARE(figures(app),
                 (QStringList{"TOTAL: 00:10:00", "TOTAL LOGS: 2", "TOTAL SESSIONS: --"}));
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
    }

    void a_row_of_an_unreadable_log_takes_its_name_but_shows_no_total() {
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        QCOMPARE(table_names(app), (QStringList{"Play", "Work"}));
        const Unreadable unreadable(fixture.log_path("Work"));

        // Row 1 is Work because the newest session comes first: Play is of 03-03-25, Work of
        // 01-03-25. The table was read before the fault began, so the row is there to click.
        QTreeWidgetItem* work = app.widgets.tree->topLevelItem(1);
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the tree around it.
        QTest::mouseClick(app.widgets.tree->viewport(), Qt::LeftButton, {},
                          app.widgets.tree->visualItemRect(work).center());
        QCOMPARE(app.widgets.tree->currentItem(), work);
        QCOMPARE(app.widgets.category_entry->text(), QString("Work"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: --"));
        QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), CANNOT_READ);
    }
};

// The class is defined in this source file and uses Q_OBJECT, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(TestNavigationFaults)
#include "test_navigation_faults.moc"
