// The status line: four states, temporary messages with a single pending restore, and the
// guard that turns a log store failure into a message and keeps ticks alive.
#include "app_state.h"
#include "elided_label.h"
#include "guard.h"
#include "log_store_error.h"
#include "session_controller.h"
#include "session_state.h"
#include "status_line.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Kept at namespace scope because failing_tick is a free function with nowhere else to hold a
// count. It outlives a single test, so the test that reads it sets it to 0 first.
int tick_runs = 0;
// Passes itself to run_tick as the function to call again after 700 ms, so a run that throws can
// still be followed by another.
void failing_tick(App& app) {
    run_tick(app, 700, failing_tick, [] {
        // Counted before the throw, or a failing run would leave no trace.
        ++tick_runs;
        throw LogStoreError("Input/output error");
    });
}

} // namespace

// Each test builds its own AppFixture, so no message, notice or pending restore carries over from
// one test to the next. Time moves only by fixture.time.advance, which is what lets the tests
// check a message's end to the millisecond.
class TestStatusLine : public QObject {
    Q_OBJECT

  private slots:
    // The state travels as an int and the colour as text; states() turns them back into a
    // MainStatus and a QColor.
    void states_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("idle") << int(MainStatus::idle) << "Enter Log name and press START to begin"
                              << "black";
        QTest::newRow("ready") << int(MainStatus::ready) << "Press START to begin"
                               << "black";
        QTest::newRow("not found")
            << int(MainStatus::not_found)
            << "❌ Log file not found! Check the name or press START to create a new log"
            << "#091580";
        QTest::newRow("running") << int(MainStatus::running) << "Session started 05-03-25 14:07:09"
                                 << "black";
    }
    void states() {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        AppFixture fixture;
        App& app = fixture.start();
        // No session is started through the button here, so the time the running text shows is set
        // by hand from the fixture's clock.
        app.session->start_label_time = fixture.time.local_now();
        // The session's flag is kept in step with the state, so that only the running row has a
        // session running.
        app.session->running = MainStatus(state) == MainStatus::running;
        set_main_status(app, MainStatus(state));
        QCOMPARE(app.widgets.status_label->text(), text);
        QCOMPARE(status_colour(app), QColor(colour));
        QCOMPARE(app.widgets.status_label->font().family(), QString("Calibri"));
        QCOMPARE(app.widgets.status_label->font().pointSize(), 12);
        QVERIFY(app.widgets.status_label->font().bold());
    }

    // A message lasts 2500 ms. The first would be restored at 2500, but the second, shown at 1000,
    // must stay until 3500.
    void a_second_message_lasts_its_full_time_with_one_restore() {
        AppFixture fixture;
        App& app = fixture.start();
        show_temporary_status(app, "first", "#BA0606", "back from first");
        fixture.time.advance(1000);
        show_temporary_status(app, "second", "#1E7912", "back from second", "#091580");
        QCOMPARE(app.widgets.status_label->text(), QString("second"));
        QCOMPARE(status_colour(app), QColor("#1E7912"));

        // Now at 3499 ms, past the 2500 at which the first message's restore would have put "back
        // from first" here.
        fixture.time.advance(2499);
        QCOMPARE(app.widgets.status_label->text(), QString("second"));
        fixture.time.advance(1);
        QCOMPARE(app.widgets.status_label->text(), QString("back from second"));
        // The optional last argument is the colour of the restored text, apart from the message's
        // own.
        QCOMPARE(status_colour(app), QColor("#091580"));
        QVERIFY(!app.status.status_after_id);

        // No restore of the first message is left to come.
        set_main_status(app, MainStatus::ready);
        // Long enough for any leftover restore to come due and overwrite the ready text set just
        // above.
        fixture.time.advance(10 * 1000);
        QCOMPARE(app.widgets.status_label->text(), QString("Press START to begin"));
    }

    // Setting a state does not cancel the pending restore: not_found is set at 500 ms, and at 2500
    // the restore's text replaces it.
    void a_state_set_meanwhile_gives_way_to_the_restore() {
        AppFixture fixture;
        App& app = fixture.start();
        show_temporary_status(app, "saved", "#1E7912", "Press START to begin");
        fixture.time.advance(500);
        set_main_status(app, MainStatus::not_found);
        QVERIFY(app.status.status_after_id);
        fixture.time.advance(2000);
        QCOMPARE(app.widgets.status_label->text(), QString("Press START to begin"));
    }

    void while_running_the_restore_shows_the_session() {
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Project");
        AppFixture::click(app.widgets.start_button);
        // Moves the clock to 14:07:12, so the 14:07:09 expected below must be the session's start
        // and not the current time.
        fixture.time.advance(3000);
        // Both the restore text and its red are passed over at the restore, since a running
        // session takes their place.
        show_temporary_status(app, "⚠️ something", "#091580", "Press START to begin", "red");
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));
        QCOMPARE(status_colour(app), QColor("black"));
    }

    void what_could_not_be_read_is_said_in_place_of_idle_and_ready_until_it_is_read_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("folder");
        QTest::newRow("the folder, idle") << false << true;
        QTest::newRow("the folder, a session running comes first") << true << true;
        QTest::newRow("one log, idle") << false << false;
        QTest::newRow("one log, a session running comes first") << true << false;
    }
    void what_could_not_be_read_is_said_in_place_of_idle_and_ready_until_it_is_read() {
        QFETCH(bool, running);
        QFETCH(bool, folder);
        AppFixture fixture;
        App& app = fixture.start();
        if (running) {
            AppFixture::type(app.widgets.category_entry, "Project");
            AppFixture::click(app.widgets.start_button);
        }
        // The failure under test and its end are wrapped as a pair, so that the same steps serve
        // the folder rows and the single log rows.
        const auto unread = [&] {
            if (folder)
                note_log_folder_unread(app, "Cannot read log folder: Input/output error");
            else
                note_log_unread(app, "Secret", "Permission denied");
        };
        const auto read = [&] {
            if (folder)
                note_log_folder_read(app, {});
            else
                note_log_read(app, "Secret");
        };
        const QString normal = running ? "Session started 05-03-25 14:07:09" : IDLE_TEXT;
        // A running session hides both notices. Otherwise the folder's message is shown as given,
        // while a single log's is built from its name, ".txt" and the reason.
        const QString notice = running  ? normal
                               : folder ? "❌ Cannot read log folder: Input/output error"
                                        : "❌ Cannot read Secret.txt: Permission denied";
        unread();
        QCOMPARE(app.widgets.status_label->text(), notice);
        // The restore text is IDLE_TEXT, yet the notice must come back while the failure stands.
        show_temporary_status(app, "✅ something", "#186E0D", IDLE_TEXT);
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), notice);
        QCOMPARE(status_colour(app), QColor(running ? "black" : "#BA0606"));
        if (!running) {
            set_main_status(app, MainStatus::ready);
            QCOMPARE(app.widgets.status_label->text(), notice);
        }
        // A reading that succeeds: the notice gives way, a message of its own keeps its time.
        show_temporary_status(app, "✅ read", "#186E0D", IDLE_TEXT);
        // Read while the message is still up: it must not be cut short. The restore was scheduled
        // while the notice stood but shows the normal text, so what counts is the state when it
        // runs.
        read();
        QCOMPARE(app.widgets.status_label->text(), QString("✅ read"));
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), normal);
        // With no message up, the reading itself must bring the normal text back, without any time
        // passing.
        unread();
        read();
        QCOMPARE(app.widgets.status_label->text(), normal);
    }

    void a_folder_reading_names_the_logs_it_could_not_read_until_they_read() {
        AppFixture fixture;
        App& app = fixture.start();
        const auto shown = [&] { return app.widgets.status_label->text(); };
        note_log_folder_read(app,
                             {{"Secret", "Permission denied"}, {"Alpha", "Input/output error"}});
        // Alpha is named although Secret was listed first, and the rest are counted: 2 unread, 1
        // named, so 1 more.
        QCOMPARE(shown(), QString("❌ Cannot read Alpha.txt: Input/output error (and 1 more log)"));
        note_log_read(app, "Alpha");
        QCOMPARE(shown(), QString("❌ Cannot read Secret.txt: Permission denied"));
        // Play was never noted as unread, so reading it must leave Secret's notice alone.
        note_log_read(app, "Play");
        QCOMPARE(shown(), QString("❌ Cannot read Secret.txt: Permission denied"));
        // The folder's own failure comes first; once it reads, what it still lacks is said.
        note_log_folder_unread(app, "Cannot read log folder: Input/output error");
        QCOMPARE(shown(), QString("❌ Cannot read log folder: Input/output error"));
        note_log_folder_read(app, {{"Secret", "Permission denied"}});
        QCOMPARE(shown(), QString("❌ Cannot read Secret.txt: Permission denied"));
        // A reading of the folder that reads the log ends its notice.
        note_log_folder_read(app, {});
        QCOMPARE(shown(), IDLE_TEXT);
        QCOMPARE(status_colour(app), QColor("black"));
    }

    void a_log_store_failure_in_a_handler_becomes_a_message() {
        AppFixture fixture;
        App& app = fixture.start();
        // The guard adds the cross to the exception's text and shows it as a temporary message,
        // gone after 2500 ms.
        run_guarded(app, [] { throw LogStoreError("Permission denied"); });
        QCOMPARE(app.widgets.status_label->text(), QString("❌ Permission denied"));
        QCOMPARE(status_colour(app), QColor("#BA0606"));
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));

        // Anything else leaves the status line alone but goes to the error output, named.
        QTest::ignoreMessage(QtWarningMsg,
                             "Pellomar: unexpected std::runtime_error in a handler: unexpected");
        // ignoreMessage also fails the test if the expected warning never comes, so the output is
        // checked as well as silenced.
        run_guarded(app, [] { throw std::runtime_error("unexpected"); });
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
        QTest::ignoreMessage(QtWarningMsg, "Pellomar: unexpected exception of an unknown type "
                                           "in a handler: (no text)");
        // An int carries neither a what() text nor a std::exception type, hence the fallback words
        // in the warning.
        run_guarded(app, [] { throw 42; });
    }

    void a_failing_tick_still_comes_back() {
        AppFixture fixture;
        App& app = fixture.start();
        tick_runs = 0;
        failing_tick(app);
        fixture.time.advance(3 * 700);
        // One run at once, then one each at 700, 1400 and 2100 ms: 4 in all.
        QCOMPARE(tick_runs, 4);
        // The message is still up because the last failure, at 2100 ms, has only just shown it.
        QCOMPARE(app.widgets.status_label->text(), QString("❌ Input/output error"));
    }

    void an_over_long_message_reads_from_its_first_word() {
        AppFixture fixture;
        App& app = fixture.start();
        // The label's width is compared with its text below, so the window must really be laid out
        // and shown.
        app.widgets.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        const QString name(75, QChar('W'));
        AppFixture::type(app.widgets.category_entry, name);
        start_timer(app);
        fixture.time.advance(2000);
        stop_timer(app);

        const QString saved = "Session saved: 00:00:02 to " + name;
        // text() keeps the whole message; only what is drawn is shortened.
        QCOMPARE(app.widgets.status_label->text(), saved);
        auto* label = dynamic_cast<ElidedLabel*>(app.widgets.status_label);
        QVERIFY(label);
        // Proves the premise: if the message fitted, the checks on its shortening would show
        // nothing.
        QVERIFY(label->fontMetrics().horizontalAdvance(saved) > label->width());
        const QString shown = label->shown_text();
        QVERIFY(shown.startsWith("Session saved: 00:00:02 to WWW"));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // Measured against the contents rectangle, the room left for text inside the label's
        // margins.
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());

        // A message that fits is drawn whole.
        fixture.time.advance(2500);
        QCOMPARE(label->shown_text(), QString("Press START to begin"));
    }
};

// Supplies a main with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
