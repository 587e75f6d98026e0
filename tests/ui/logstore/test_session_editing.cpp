// Editing and deleting a stored session through table_menu: the entries' states, the edit
// window's fields and refusals, the delete question, and what the main window shows after a
// change, a file changed meanwhile and a failing save. Driven through the real widgets.
#include "app_state.h"
#include "log_file.h"
#include "session_editing.h"
#include "session_state.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The two durations add up to the TOTAL line (01:00:00 + 00:30:00 = 01:30:00). Tests compare the
// file with these exact bytes to show that nothing was written, and others rely on the sum, so a
// changed line needs its TOTAL changed too.
const QByteArray WORK = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                        "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                        "TOTAL: 01:30:00\n";
// Its session stops after both of Work's, which puts Play in row 0 of the full table.
const QByteArray PLAY = "03-03-25 20:00:00 | 03-03-25 20:10:00 | TIME: 00:10:00\n"
                        "TOTAL: 00:10:00\n";
// Table rows, newest first: Play, Work 02-03, Work 01-03.
constexpr int WORK_FIRST_ROW = 2;

// The App belongs to the fixture, so the reference is good only while the caller's fixture lives.
App& start_with_logs(AppFixture& fixture) {
    fixture.write_log("Work.txt", WORK);
    fixture.write_log("Play.txt", PLAY);
    App& app = fixture.start();
    // Made read-only after the load, so that the tests meet a log in this state: a save has to get
    // past it, and the checks with is_log_read_only show that the file ends up read-only again.
    set_log_read_only(fixture.log_path("Work"));
    return app;
}

// A failed QVERIFY or QCOMPARE in a helper like this leaves only the helper; the test goes on and
// meets the consequences in its own next checks.
void right_click_row(App& app, int row) {
    // The row has no dependable place on screen, and the window no use for native events, until it
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
    QTreeWidget* tree = app.widgets.tree;
    const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
    // Sent to the native window rather than to the tree, so Qt finds the widget under the point
    // itself, as with a real mouse. That is why the row's centre, given in viewport coordinates,
    // is mapped to the window first.
    QTest::mouseClick(app.widgets.window->windowHandle(), Qt::RightButton, {},
                      tree->viewport()->mapTo(app.widgets.window, at));
    // The click has returned while the menu is still open; choose depends on this, because it
    // clicks into the open menu.
    QCOMPARE(QApplication::activePopupWidget(), app.widgets.table_menu);
}

// Looked up by object name, so the states can be checked apart from the visible texts. The result
// is null when the menu has no such entry.
QAction* entry(const App& app, const char* name) {
    return app.widgets.table_menu->findChild<QAction*>(name);
}

// The entry chosen from the open menu, as a click on it does.
void choose(App& app, const char* name) {
    // The action's rectangle comes from the open menu's layout, so right_click_row has to come
    // first. A click on a disabled entry triggers nothing, unlike a direct trigger of some other
    // slot.
    QAction* action = entry(app, name);
    QVERIFY(action);
    QTest::mouseClick(app.widgets.table_menu, Qt::LeftButton, {},
                      app.widgets.table_menu->actionGeometry(action).center());
}

// A missing window gives a null field, so retype fails at its own QVERIFY instead of crashing on
// the window pointer.
QLineEdit* field(QDialog* window, const char* name) {
    return window ? window->findChild<QLineEdit*>(name) : nullptr;
}

// Typed over the whole field, as a user retypes a time.
void retype(QDialog* window, const char* name, const QString& text) {
    QLineEdit* line = field(window, name);
    QVERIFY(line);
    line->setFocus();
    // With the old text selected, the first key replaces it. The field then passes through
    // unfinished stamps such as "0" and "01-", and the window has to bear these while the user
    // types.
    line->selectAll();
    QTest::keyClicks(line, text);
    // Catches a field that drops or alters a typed character, which would otherwise make the later
    // checks fail for an unclear cause.
    QCOMPARE(line->text(), text);
}

// A missing label gives a text of its own, because an empty string is a real expected value: it
// means that the window shows no message.
QString label_text(QDialog* window, const char* name) {
    const QLabel* label = window ? window->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<no label>");
}

// Qt reads a two-digit year as 19xx, so "01-03-25" first becomes 1925 and the added hundred years
// make it 2025.
QDateTime at(const QString& stamp) {
    return QDateTime::fromString(stamp, QStringLiteral("dd-MM-yy HH:mm:ss")).addYears(100);
}

// Gives null when no edit window opened, for example because the entry was disabled.
QDialog* open_edit_window(App& app, int row) {
    right_click_row(app, row);
    choose(app, "edit_session_action");
    return message_window(app, "edit_session_window");
}

// Joined so that one comparison covers both labels and a failure prints them together.
QString counts(const App& app) {
    return app.widgets.total_logs_label->text() + ", " + app.widgets.total_sessions_label->text();
}

bool fault_library_loaded() {
#ifdef Q_OS_WIN
    return false;
#else
    // RTLD_DEFAULT searches the libraries already in the process, so the symbol is found only if
    // the fault library was loaded with the program. Nothing is loaded here.
    return dlsym(RTLD_DEFAULT, "pellomar_fault_hits") != nullptr;
#endif
}

} // namespace

// Qt Test runs the private slots as tests, one run per row where a slot has a _data partner. The
// tests share no fields: each builds its own fixture, and cleanup removes the one thing that can
// outlast it, an open popup.
class TestSessionEditing : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after every run, failed ones included. entries_follow_the_row ends with
    // the menu still open, and an open popup would take the clicks of the next test.
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // log and remove_file set the scene; edit and remove are the expected enabled states. Editing
    // needs stamps that can be read as dates, while deleting needs only a line that can be found,
    // hence the row where the two differ.
    void entries_follow_the_row_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<bool>("remove_file");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::newRow("a stored session") << WORK << false << true << true;
        QTest::newRow("its log file gone since the load") << WORK << true << false << false;
        QTest::newRow("stamps typed by hand that read as no date: delete only")
            << QByteArray("yesterday | today | TIME: 01:00:00\n") << false << false << true;
    }
    void entries_follow_the_row() {
        QFETCH(QByteArray, log);
        QFETCH(bool, remove_file);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        AppFixture fixture;
        fixture.write_log("Work.txt", log);
        App& app = fixture.start();
        // Removed after the load, so the row is still in the table and can be clicked, but the
        // entries have to reflect the file as it is when the menu opens.
        if (remove_file)
            QVERIFY(QFile::remove(fixture.log_path("Work")));
        right_click_row(app, 0);
        QStringList texts;
        for (const QAction* action : app.widgets.table_menu->actions())
            texts.append(action->text());
        // The same seven entries appear in every row of the data: what cannot be done is disabled,
        // not hidden. Their order is part of the check.
        QCOMPARE(texts,
                 (QStringList{"📄 VIEW LOG FILE", "✏️ EDIT SESSION", "🗑️ DELETE SESSION",
                              "➕ ADD SESSION", "✏️ RENAME LOG", "↩️ UNDO", "📝 NOTE…"}));
        QCOMPARE(entry(app, "edit_session_action")->isEnabled(), edit);
        QCOMPARE(entry(app, "delete_session_action")->isEnabled(), remove);
    }

    void the_edit_window_shows_the_row_and_its_duration() {
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        QDialog* window = open_edit_window(app, WORK_FIRST_ROW);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Pellomar Edit Session"));
        QVERIFY(window->isModal());
        QCOMPARE(window->findChild<QComboBox*>("edit_log_name")->currentText(), QString("Work"));
        QCOMPARE(field(window, "edit_start")->text(), QString("01-03-25 09:00:00"));
        QCOMPARE(field(window, "edit_stop")->text(), QString("01-03-25 10:00:00"));
        QCOMPARE(label_text(window, "edit_duration_label"), QString("01:00:00"));
        // From 01-03 09:00:00 to 02-03 11:30:05 is 26:30:05, shown with the full day split off as
        // 1d 02:30:05. The label follows the typing, without a save.
        retype(window, "edit_stop", "02-03-25 11:30:05");
        QCOMPARE(label_text(window, "edit_duration_label"), QString("1d 02:30:05"));
        // Now the start lies 29 minutes 55 seconds after the stop. The label shows the negative
        // span, and only SAVE refuses it.
        retype(window, "edit_start", "02-03-25 12:00:00");
        QCOMPARE(label_text(window, "edit_duration_label"), QString("-00:29:55"));
        // CANCEL, and Escape in a second window: nothing written.
        press(window, "edit_cancel_button");
        QVERIFY(!message_window(app, "edit_session_window"));
        window = open_edit_window(app, WORK_FIRST_ROW);
        QTest::keyClick(window, Qt::Key_Escape);
        flush_deletes();
        QVERIFY(!message_window(app, "edit_session_window"));
        // Compared byte for byte after both ways out, although the stamps had been retyped before
        // CANCEL.
        QCOMPARE(fixture.read_log("Work"), WORK);
    }

    // A line STOP wrote records a second less than its stamps span: a note edited keeps it.
    void a_note_edit_keeps_the_recorded_duration() {
        AppFixture fixture;
        const QByteArray log = "01-03-25 09:00:00 | 01-03-25 10:00:01 | TIME: 01:00:00\n"
                               "TOTAL: 01:00:00\n";
        fixture.write_log("Work.txt", log);
        App& app = fixture.start();
        QDialog* window = open_edit_window(app, 0);
        QVERIFY(window);
        // The stamps span 01:00:01, but the label shows the recorded 01:00:00 as long as neither
        // stamp is touched.
        QCOMPARE(label_text(window, "edit_duration_label"), QString("01:00:00"));
        retype(window, "edit_note", "call");
        press(window, "edit_save_button");
        // The note is added behind the duration, and TIME and TOTAL stay as they were. A duration
        // worked out anew from the stamps would turn both into 01:00:01.
        QCOMPARE(fixture.read_log("Work"),
                 QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:01 | TIME: 01:00:00 | Note: call\n"
                            "TOTAL: 01:00:00\n"));
    }

    // Both rows miss the limit by a single second: a stop at 08:59:59 for a start at 09:00:00, and
    // 31-03 09:00:01, where 30 days from 01-03 09:00:00 end at 31-03 09:00:00.
    void save_refuses_what_cannot_be_a_session_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("message");
        QTest::newRow("a stop before the start") << "01-03-25 09:00:00"
                                                 << "01-03-25 08:59:59"
                                                 << "❌ The stop is before the start.";
        QTest::newRow("a session over 30 days") << "01-03-25 09:00:00"
                                                << "31-03-25 09:00:01"
                                                << "❌ A session cannot be longer than 30 days.";
    }
    void save_refuses_what_cannot_be_a_session() {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, message);
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        QDialog* window = open_edit_window(app, WORK_FIRST_ROW);
        retype(window, "edit_start", start);
        retype(window, "edit_stop", stop);
        press(window, "edit_save_button");
        // The very same window is still open after the refusal, so the user can correct the typed
        // stamps instead of starting again.
        QCOMPARE(message_window(app, "edit_session_window"), window);
        QCOMPARE(label_text(window, "edit_message_label"), message);
        QCOMPARE(fixture.read_log("Work"), WORK);
        // Exactly 30 days is a session.
        retype(window, "edit_stop", at(start).addDays(30).toString("dd-MM-yy HH:mm:ss"));
        // The refusal disappears with the retyping, before the next save.
        QCOMPARE(label_text(window, "edit_message_label"), QString());
        press(window, "edit_save_button");
        QVERIFY(!message_window(app, "edit_session_window"));
        // A span of full days is written with its day part, 30d 00:00:00, and not as 720 hours.
        QVERIFY(fixture.read_log("Work").contains("| TIME: 30d 00:00:00\n"));
    }

    // table holds "name duration" for the rows from top to bottom, total the label under it, and
    // restored the status text once the message has run out. In the first row the total is Work's
    // alone, 00:30:00 + 00:15:00 = 00:45:00, though Play is listed as well.
    void a_change_shows_as_the_table_was_data() {
        QTest::addColumn<QString>("searched"); // empty: all logs
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("restored");
        QTest::newRow("edited, all logs")
            << "" << false << false
            << QStringList{"Play 00:10:00", "Work 00:30:00", "Work 00:15:00"} << "TOTAL: 00:45:00"
            << "✏️ Session changed in Work"
            << "Press START to begin";
        QTest::newRow("deleted, the searched log")
            << "Work" << false << true << QStringList{"Work 00:30:00"} << "TOTAL: 00:30:00"
            << "🗑️ Session deleted from Work"
            << "Press START to begin";
        QTest::newRow("deleted while a session runs: its total and text stay")
            << "" << true << true << QStringList{"Play 00:10:00", "Work 00:30:00"}
            << "TOTAL: 00:00:00"
            << "🗑️ Session deleted from Work"
            << "Session started 05-03-25 14:07:09";
    }
    void a_change_shows_as_the_table_was() {
        QFETCH(QString, searched);
        QFETCH(bool, running);
        QFETCH(bool, remove);
        QFETCH(QStringList, table);
        QFETCH(QString, total);
        QFETCH(QString, message);
        QFETCH(QString, restored);
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        if (!searched.isEmpty()) {
            // Typed and searched through the widgets, so the change meets a table that shows one
            // log and has to stay that way.
            AppFixture::type(app.widgets.category_entry, searched);
            AppFixture::click(app.widgets.search_button);
        }
        if (running)
            start_session(app, "Fresh");
        // The windows that show the logs are told of the change.
        int told = 0;
        app.log_changed.push_back([&told] { ++told; });
        // Without Play above them, Work's rows move up by one: its oldest session is row 2 among
        // all logs but row 1 in the search.
        const int row = searched.isEmpty() ? WORK_FIRST_ROW : 1;
        right_click_row(app, row);
        if (remove) {
            choose(app, "delete_session_action");
            QDialog* question = message_window(app, "delete_session_question");
            QVERIFY(question);
            // The question names the session by its stamps and duration, so the user can tell it
            // from its neighbours before it is gone.
            QCOMPARE(label_text(question, "delete_session_label"),
                     QString("01-03-25 09:00:00  →  01-03-25 10:00:00   (01:00:00)"));
            QVERIFY(
                question->findChild<QLabel*>()->text().contains("Delete this session of Work?"));
            press(question, "delete_button");
        } else {
            choose(app, "edit_session_action");
            QDialog* window = message_window(app, "edit_session_window");
            // Shortens the session from 01:00:00 to 00:15:00. It still stops before the other two,
            // so it keeps its place at the bottom.
            retype(window, "edit_stop", "01-03-25 09:15:00");
            press(window, "edit_save_button");
        }
        QStringList shown;
        for (const TableEntry& e : table_entries(app.widgets.tree))
            shown.append(e.log_name + " " + e.duration);
        QCOMPARE(shown, table);
        // Exactly once per change: a second call would make the listening windows read the logs
        // again for nothing.
        QCOMPARE(told, 1);
        QCOMPARE(app.widgets.total_label->text(), total);
        // The counts cover the whole folder even when the table shows one log. The running session
        // "Fresh" is not among them, since it has no file before its STOP.
        QCOMPARE(counts(app), QString("TOTAL LOGS: 2, TOTAL SESSIONS: %1").arg(remove ? 2 : 3));
        QCOMPARE(app.widgets.status_label->text(), message);
        QCOMPARE(status_colour(app), QColor("#091580"));
        // start_with_logs made the file read-only; the rewrite has to leave it so.
        QVERIFY(is_log_read_only(fixture.log_path("Work")));
        QCOMPARE(app.session->running, running);
        // The message stays for 2500 ms. Checking at 2499 and then one millisecond later pins both
        // sides of the limit, on the fixture's clock and without real waiting.
        fixture.time.advance(2499);
        QCOMPARE(app.widgets.status_label->text(), message);
        fixture.time.advance(1);
        QCOMPARE(app.widgets.status_label->text(), restored);
        if (running) {
            // The running session is stored by its own STOP, beside the corrected log.
            AppFixture::click(app.widgets.stop_button);
            // The stored start is the moment of START, unmoved by the 2500 ms that have passed and
            // by the change to the other log.
            QVERIFY(fixture.read_log("Fresh").startsWith("05-03-25 14:07:09 | "));
        }
    }

    void a_file_changed_meanwhile_is_left_alone() {
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        right_click_row(app, WORK_FIRST_ROW);
        choose(app, "delete_session_action");
        const QByteArray changed = "01-03-25 09:00:00 | 01-03-25 10:05:00 | TIME: 01:05:00\n"
                                   "TOTAL: 01:05:00\n";
        // Written while the question is open, so the delete has to look at the file again. The new
        // line has the same start but another stop and duration, and must not be taken for the
        // row's line.
        fixture.write_log("Work.txt", changed);
        press(message_window(app, "delete_session_question"), "delete_button");
        QCOMPARE(app.widgets.status_label->text(),
                 QString("❌ Session not found in Work: file changed"));
        QCOMPARE(status_colour(app), QColor("#BA0606"));
        // Besides the refusal, the other writer's bytes have to survive unchanged.
        QCOMPARE(fixture.read_log("Work"), changed);
    }

    // The row's whole texts find its line, however little of them its cells show.
    void a_start_too_long_for_its_cell_finds_its_line() {
        const QByteArray kept = "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n";
        AppFixture fixture;
        fixture.write_log("Long.txt", "01-03-25 09:00:00 " + QByteArray(220, 'n') +
                                          " | 01-03-25 10:00:00 | TIME: 01:00:00\n" + kept +
                                          "TOTAL: 01:30:00\n");
        App& app = fixture.start();
        // Row 0 is the kept session, whose stop is a day later; the long one is below it.
        right_click_row(app, 1);
        choose(app, "delete_session_action");
        press(message_window(app, "delete_session_question"), "delete_button");
        QCOMPARE(app.widgets.status_label->text(), QString("🗑️ Session deleted from Long"));
        // Line endings are evened out before the comparison, as the saved file may have either
        // kind. The total falls from 01:30:00 to 00:30:00 with the deleted hour.
        QCOMPARE(fixture.read_log("Long").replace("\r\n", "\n"), kept + "TOTAL: 00:30:00\n");
    }

    void a_failing_save_keeps_the_log_and_says_why() {
        // Without the library the rename would succeed and the checks below would fail for no
        // fault of the program, so the test is skipped.
        if (!fault_library_loaded())
            QSKIP("the LD_PRELOAD fault library is not loaded here");
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        QDialog* window = open_edit_window(app, WORK_FIRST_ROW);
        retype(window, "edit_stop", "01-03-25 09:15:00");
        // Set only once the window is open and the log loaded, and unset right after the press, so
        // that the fault meets this save and not the start or the later reads.
        qputenv("PELLOMAR_FAULT_DIR", fixture.log_folder().toUtf8());
        qputenv("PELLOMAR_FAULTS", "rename:1+:EIO");
        press(window, "edit_save_button");
        qunsetenv("PELLOMAR_FAULTS");
        qunsetenv("PELLOMAR_FAULT_DIR");
        QCOMPARE(message_window(app, "edit_session_window"), window);
        // The message carries the system's own text for EIO, the error asked for above.
        QCOMPARE(label_text(window, "edit_message_label"),
                 QString("❌ Session not changed: Input/output error"));
        // The failing step is the rename, so the old file must still stand under its name with its
        // old content, and read-only as before.
        QCOMPARE(fixture.read_log("Work"), WORK);
        QVERIFY(is_log_read_only(fixture.log_path("Work")));
    }
};

QTEST_MAIN(TestSessionEditing)
#include "test_session_editing.moc"
