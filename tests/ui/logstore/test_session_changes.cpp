// Adding, moving, renaming and merging through table_menu, each change undone by UNDO or
// Ctrl+Z while its files are as it left them; the edit window's fields typed and pasted as
// shown; a move cut short by a crash finished by the next start. Driven through the widgets.
#include "app_state.h"
#include "log_changes.h"
#include "log_file.h"
#include "session_editing.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"
#include "table_state.h"
#include "two_log_change.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The first session carries a field written by hand, billed, which an edit, a move or a merge has
// to keep. The total is 01:00:00 + 00:30:00.
const QByteArray WORK = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00 | billed\n"
                        "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                        "TOTAL: 01:30:00\n";
const QByteArray PLAY = "03-03-25 20:00:00 | 03-03-25 20:10:00 | TIME: 00:10:00\n"
                        "TOTAL: 00:10:00\n";
// Table rows, newest first: Play, Work 02-03, Work 01-03.
constexpr int PLAY_ROW = 0;
// The oldest session stands last in the table but first in Work's file. Row 1 is the other Work
// session.
constexpr int WORK_FIRST_ROW = 2;

// The click goes to the native window, not to the tree, because Qt makes the context menu event
// while it handles a window's mouse input; a test click sent straight to a widget skips that. The
// point is therefore mapped from the viewport to the window. The last check makes sure table_menu
// is open, which choose needs.
void right_click_row(App& app, int row) {
    QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
    QTreeWidget* tree = app.widgets.tree;
    const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
    QTest::mouseClick(app.widgets.window->windowHandle(), Qt::RightButton, {},
                      tree->viewport()->mapTo(app.widgets.window, at));
    QCOMPARE(QApplication::activePopupWidget(), app.widgets.table_menu);
}

// Clicks the entry where it is drawn instead of triggering the action, so an entry that is
// disabled or hidden does not pass as usable. The menu must be open, as right_click_row leaves it.
void choose(App& app, const char* name) {
    QAction* action = app.widgets.table_menu->findChild<QAction*>(name);
    QVERIFY(action);
    QTest::mouseClick(app.widgets.table_menu, Qt::LeftButton, {},
                      app.widgets.table_menu->actionGeometry(action).center());
}

// Gives nullptr when the window has no line edit of that object name; the callers use the result
// directly.
QLineEdit* line(QDialog* window, const char* name) {
    return window->findChild<QLineEdit*>(name);
}

// With the old text selected, the first key typed replaces it whole, as it would for a user.
void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// A missing label gives a text that no expectation holds, so the comparison fails with a readable
// message instead of a null pointer being used.
QString label_text(QDialog* window, const char* name) {
    const QLabel* label = window->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no label>");
}

// The whole file as it is now. A FileContent made with no value stands for a log that has no file,
// so a missing log and an empty one can be told apart.
FileContent content(const AppFixture& fixture, const QString& name) {
    return current_content(fixture.log_path(name));
}

// The log's file before a change, or no file.
struct Files {
    FileContent work;
    FileContent play;
    FileContent other;
};

// Read once before a change and once after its undo. For a log the change creates, the first
// reading finds no file, so an undo that left an empty file behind would show up.
Files files(const AppFixture& fixture, const QString& other) {
    return {content(fixture, "Work"), content(fixture, "Play"), content(fixture, other)};
}

// The window is activated first because a shortcut works in the active window, and a dialog may
// just have closed. The key goes to the table since a line edit would take Ctrl+Z as the undo of
// its own text.
void undo_by_key(App& app) {
    app.widgets.window->activateWindow();
    QTest::keyClick(app.widgets.tree, Qt::Key_Z, Qt::ControlModifier);
}

} // namespace

class TestSessionChanges : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after each test function and each data row, failed ones too. A menu left
    // open by a failed check would otherwise take the mouse input of the next test.
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Each kind of change through its window, then undone by Ctrl+Z: every file as it was.
    void a_change_and_its_undo_data() {
        // The kind picks the branch of the test that drives the windows; the remaining columns are
        // what must be found afterwards. An empty work column means that Work's file is gone.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("other"); // the third log the change may make
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("work");
        QTest::addColumn<QByteArray>("other_log"); // empty: no file
        // The stop moves from 10:00 to 09:15, so the session lasts 00:15:00 and the total becomes
        // 00:15:00 + 00:30:00 = 00:45:00. The note contains the field separator itself and must be
        // stored as typed, after the field written by hand.
        QTest::newRow("edit with a note, the hand-written field kept")
            << "edit"
            << ""
            << "✏️ Session changed in Work"
            << QByteArray("01-03-25 09:00:00 | 01-03-25 09:15:00 | TIME: 00:15:00 | billed | "
                          "Note: call | Acme\n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:45:00\n")
            << QByteArray();
        QTest::newRow("delete") << "delete"
                                << ""
                                << "🗑️ Session deleted from Work"
                                << QByteArray("02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: "
                                              "00:30:00\nTOTAL: 00:30:00\n")
                                << QByteArray();
        // The new session falls between Work's last and Play's in the table and is the latest in
        // Work's file. The total grows from 01:30:00 to 02:30:00. The note is typed with blanks
        // around it and stored without them.
        QTest::newRow("add in the middle, the last hour ending now")
            << "add"
            << ""
            << "➕ Session added to Work"
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00 | billed\n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "03-03-25 08:00:00 | 03-03-25 09:00:00 | TIME: 01:00:00 | Note: forgot\n"
                          "TOTAL: 02:30:00\n")
            << QByteArray();
        // The row clicked belongs to Work, but the name typed is Admin: Work must stay unchanged,
        // and the new file gets the session and a total of its own.
        QTest::newRow("add into a new log") << "add new"
                                            << "Admin"
                                            << "➕ Session added to Admin" << WORK
                                            << QByteArray("03-03-25 08:00:00 | 03-03-25 09:00:00 "
                                                          "| TIME: 01:00:00 | Note: forgot\n"
                                                          "TOTAL: 01:00:00\n");
        // PLAY.first cuts PLAY just before its total line, leaving its session line. The moved
        // session is older, so it goes in front, and the total is 01:00:00 + 00:10:00 = 01:10:00.
        QTest::newRow("move to another log")
            << "move"
            << "Play"
            << "➡️ Session moved from Work to Play"
            << QByteArray("02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00 | billed\n" +
                          PLAY.first(PLAY.indexOf("TOTAL")) + "TOTAL: 01:10:00\n");
        QTest::newRow("move into a new log")
            << "move"
            << "Acme"
            << "➡️ Session moved from Work to Acme"
            << QByteArray("02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00 | billed\n"
                          "TOTAL: 01:00:00\n");
        // A rename keeps the content to the byte: the file expected under the new name is WORK
        // itself, and nothing is left under the old one.
        QTest::newRow("rename") << "rename"
                                << "Acme Corp"
                                << "✏️ Log renamed to Acme Corp" << QByteArray() << WORK;
        // Starts as a rename to a name already in use. The sessions of both logs end up in order
        // of time in Play, with 01:30:00 + 00:10:00 = 01:40:00, and Work's file goes.
        QTest::newRow("merge onto an existing log")
            << "merge"
            << "Play"
            << "🔗 Work merged into Play" << QByteArray()
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00 | billed\n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n" +
                          PLAY.first(PLAY.indexOf("TOTAL")) + "TOTAL: 01:40:00\n");
    }
    void a_change_and_its_undo() {
        QFETCH(QString, kind);
        QFETCH(QString, other);
        QFETCH(QString, message);
        QFETCH(QByteArray, work);
        QFETCH(QByteArray, other_log);
        AppFixture fixture;
        // The files written here and the contents expected later pass through the same helper, so
        // whole files can be compared, line ends included.
        fixture.write_log("Work.txt", with_line_ends_here(WORK));
        fixture.write_log("Play.txt", with_line_ends_here(PLAY));
        App& app = fixture.start();
        // The action is followed through the test: disabled with no change made, enabled after the
        // change, disabled again once that one change is undone.
        QAction* undo = app.widgets.table_menu->findChild<QAction*>("undo_action");
        QVERIFY(!undo->isEnabled());
        const Files before = files(fixture, other);

        // A move is an edit in which the log name is changed, so both kinds share one window and
        // one save button.
        if (kind == "edit" || kind == "move") {
            right_click_row(app, WORK_FIRST_ROW);
            choose(app, "edit_session_action");
            QDialog* window = message_window(app, "edit_session_window");
            QVERIFY(window);
            if (kind == "edit") {
                retype(line(window, "edit_stop"), "01-03-25 09:15:00");
                retype(line(window, "edit_note"), "call | Acme");
            } else {
                // The combo box is editable, and typing into its line edit lets the name be that
                // of an existing log, Play, or of a new one, Acme.
                retype(window->findChild<QComboBox*>("edit_log_name")->lineEdit(), other);
            }
            press(window, "edit_save_button");
            // A closed window is the sign that the save was accepted; a refused one stays open
            // with its reason, as the test of log names shows.
            QVERIFY(!message_window(app, "edit_session_window"));
        } else if (kind == "delete") {
            right_click_row(app, WORK_FIRST_ROW);
            choose(app, "delete_session_action");
            press(message_window(app, "delete_session_question"), "delete_button");
        } else if (kind.startsWith("add")) {
            right_click_row(app, WORK_FIRST_ROW);
            choose(app, "add_session_action");
            QDialog* window = message_window(app, "add_session_window");
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), QString("Pellomar Add Session"));
            // The window opens with the log of the row clicked and a session that ends at the
            // fixture's present time, one hour long. These are checked before anything is typed
            // over them.
            QCOMPARE(window->findChild<QComboBox*>("edit_log_name")->currentText(),
                     QString("Work"));
            QCOMPARE(line(window, "edit_stop")->text(), QString("05-03-25 14:07:09"));
            QCOMPARE(label_text(window, "edit_duration_label"), QString("01:00:00"));
            // For a plain add the name stays as offered, so this also tests that the offered log
            // is the one written to.
            if (kind == "add new")
                retype(window->findChild<QComboBox*>("edit_log_name")->lineEdit(), other);
            retype(line(window, "edit_start"), "03-03-25 08:00:00");
            retype(line(window, "edit_stop"), "03-03-25 09:00:00");
            retype(line(window, "edit_note"), " forgot ");
            press(window, "edit_save_button");
            QVERIFY(!message_window(app, "add_session_window"));
        } else {
            right_click_row(app, WORK_FIRST_ROW);
            choose(app, "rename_log_action");
            QDialog* window = message_window(app, "rename_log_window");
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), QString("Pellomar Rename Log"));
            // The same window leads two ways: a free name is taken at once, while the name of an
            // existing log brings up the merge question, and nothing more happens until that is
            // answered.
            retype(line(window, "rename_log_name"), other);
            press(window, "rename_save_button");
            if (kind == "merge") {
                QDialog* question = message_window(app, "merge_question");
                QVERIFY(question);
                QVERIFY(question->findChild<QLabel*>()->text() == "Merge Work into Play?");
                press(question, "merge_button");
            }
        }
        QCOMPARE(app.widgets.status_label->text(), message);
        // Compares the file on disk and not just the table, so a wrong total line or a lost field
        // is caught. FileContent() is the expectation for a log renamed or merged away.
        QCOMPARE(content(fixture, "Work"),
                 work.isEmpty() ? FileContent() : FileContent(with_line_ends_here(work)));
        // Rows that involve one log give an empty name here, and there is no second file to look
        // at.
        if (!other.isEmpty())
            QCOMPARE(content(fixture, other), other_log.isEmpty()
                                                  ? FileContent()
                                                  : FileContent(with_line_ends_here(other_log)));
        QVERIFY(undo->isEnabled());
        // The record of a change is there for finishing it after a crash. It must be gone once the
        // files are written, or the next start would take the change for one cut short.
        QVERIFY(!QFile::exists(QDir(app.storage.APPDATA_FOLDER).filePath(LOG_CHANGE_RECORD)));

        undo_by_key(app);
        // The undo repeats the message of the change without its leading symbol, so the text is
        // cut after the first blank: "✏️ Session changed in Work" gives "↩️ Undone: Session
        // changed in Work".
        QCOMPARE(app.widgets.status_label->text(),
                 QStringLiteral("↩️ Undone: ") + message.sliced(message.indexOf(' ') + 1));
        const Files after = files(fixture, other);
        // Play is compared for every kind of change, including those that should not have touched
        // it.
        QCOMPARE(after.work, before.work);
        QCOMPARE(after.play, before.play);
        QCOMPARE(after.other, before.other);
        QVERIFY(!undo->isEnabled());
        QCOMPARE(table_names(app), (QStringList{"Play", "Work", "Work"}));
    }

    void undo_goes_back_one_change_at_a_time_and_not_over_an_outside_change() {
        AppFixture fixture;
        fixture.write_log("Work.txt", with_line_ends_here(WORK));
        fixture.write_log("Play.txt", with_line_ends_here(PLAY));
        App& app = fixture.start();
        right_click_row(app, PLAY_ROW);
        choose(app, "delete_session_action");
        press(message_window(app, "delete_session_question"), "delete_button");
        // With Play's session gone the table holds the two Work rows, and row 1 is the older one,
        // of 01-03-25. The two deletes touch different files, so the test can tell which of them
        // an undo has reversed.
        right_click_row(app, 1);
        choose(app, "delete_session_action");
        press(message_window(app, "delete_session_question"), "delete_button");
        QCOMPARE(table_names(app), QStringList{"Work"});

        // The newest change, Work's delete, has its file changed by hand: nothing undone.
        const QByteArray by_hand = "by hand\n";
        fixture.write_log("Work.txt", by_hand);
        undo_by_key(app);
        QCOMPARE(app.widgets.status_label->text(), QString("❌ Nothing undone: Work changed since"));
        QCOMPARE(status_colour(app), QColor("#BA0606"));
        QCOMPARE(fixture.read_log("Work"), by_hand);
        // The older change could still be undone, as Play is as its delete left it. It must not
        // be: a blocked undo stops there and does not pass on to the change before it. The file of
        // a log without sessions remains, with a zero total.
        QCOMPARE(fixture.read_log("Play"), QByteArray("TOTAL: 00:00:00\n"));

        // Put back as the change left it, the undo goes through, then the one before it.
        fixture.write_log("Work.txt",
                          with_line_ends_here("02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: "
                                              "00:30:00\nTOTAL: 00:30:00\n"));
        // The refused undo was not used up. What counts is that the content matches again, not
        // that the file was left alone, so rewriting the same text is enough to let it through.
        undo_by_key(app);
        QCOMPARE(fixture.read_log("Work"), WORK);
        undo_by_key(app);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("↩️ Undone: Session deleted from Play"));
        QCOMPARE(fixture.read_log("Play"), PLAY);
    }

    // A log made by hand may have a name of hundreds of characters, with or without blanks:
    // the questions that name it stay whole inside their windows.
    void a_long_name_stays_inside_the_rename_window_and_the_merge_question_data() {
        // The two names strain the layout in different ways: 200 letters offer no blank to wrap
        // at, while the second, 179 characters long after trimming, wraps into several lines and
        // needs height.
        QTest::addColumn<QString>("name");
        QTest::newRow("one word of 200 characters") << QString(200, QChar('w'));
        QTest::newRow("many words") << QString("Client project ").repeated(12).trimmed();
    }
    void a_long_name_stays_inside_the_rename_window_and_the_merge_question() {
        QFETCH(QString, name);
        AppFixture fixture;
        // The long name gets the newer session, so its log is in row 0 and can be reached with
        // PLAY_ROW.
        fixture.write_log(name + ".txt", PLAY);
        fixture.write_log("Work.txt", WORK);
        App& app = fixture.start();
        right_click_row(app, PLAY_ROW);
        choose(app, "rename_log_action");
        QDialog* window = message_window(app, "rename_log_window");
        QVERIFY(window);
        // Three conditions for text that is not cut off: the label is at least as wide as it
        // needs, tall enough for the text wrapped at that width, and within the dialog. geometry()
        // is relative to the parent, so the label has to be a direct child of the dialog. The
        // label's name is shown when a check fails.
        const auto inside = [](QDialog* dialog, const char* label_name) {
            const QLabel* label = dialog->findChild<QLabel*>(label_name);
            QVERIFY(label);
            QVERIFY2(label->minimumSizeHint().width() <= label->width(), label_name);
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), label_name);
            QVERIFY2(dialog->rect().contains(label->geometry()), label_name);
        };
        inside(window, "rename_question_label");
        // Work exists, so saving brings up the merge question, which names the long log as well.
        retype(line(window, "rename_log_name"), "Work");
        press(window, "rename_save_button");
        QDialog* question = message_window(app, "merge_question");
        QVERIFY(question);
        inside(question, "merge_question_label");
        // A tall question must not push the button out of the window. bottom() is the last row of
        // pixels inside the button, so it has to be less than the height.
        QVERIFY(question->findChild<QPushButton*>("merge_button")->geometry().bottom() <
                question->height());
    }

    // Typed over the field, pasted, or typed after Ctrl+A: the time the text shows.
    void the_edit_window_takes_the_time_as_shown_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("typed over the selected field") << "type";
        QTest::newRow("pasted") << "paste";
        QTest::newRow("Ctrl+A, then typed") << "select all";
    }
    void the_edit_window_takes_the_time_as_shown() {
        QFETCH(QString, way);
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        App& app = fixture.start();
        right_click_row(app, 1);
        choose(app, "edit_session_action");
        QDialog* window = message_window(app, "edit_session_window");
        QLineEdit* stop = line(window, "edit_stop");
        // The field opens with the stop selected whole and the focus in it.
        QCOMPARE(stop->selectedText(), QString("01-03-25 10:00:00"));
        // From 01-03-25 09:00:00 to this stop is 11 days and 6 hours, which the duration label and
        // the file must both show as 11d 06:00:00.
        const QString typed = "12-03-25 15:00:00";
        if (way == "paste") {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(stop, Qt::Key_V, Qt::ControlModifier);
        } else {
            if (way == "select all") {
                // Drops the selection the field opened with, so that Ctrl+A has to make it anew.
                stop->deselect();
                QTest::keyClick(stop, Qt::Key_A, Qt::ControlModifier);
            }
            QTest::keyClicks(stop, typed);
        }
        // The text must be the same after each way of entering it: a field that completed or
        // reformatted the time while keys arrive would end up with other characters.
        QCOMPARE(stop->text(), typed);
        QCOMPARE(label_text(window, "edit_duration_label"), QString("11d 06:00:00"));
        press(window, "edit_save_button");
        // Looks at the first line alone: the new stop and duration are there, and the field
        // written by hand is kept.
        QVERIFY(fixture.read_log("Work").startsWith(
            "01-03-25 09:00:00 | 12-03-25 15:00:00 | TIME: 11d 06:00:00 | billed\n"));

        // Each field is named by its label for a screen reader.
        right_click_row(app, 1);
        choose(app, "edit_session_action");
        window = message_window(app, "edit_session_window");
        const QList<std::pair<QWidget*, QString>> named{
            {window->findChild<QComboBox*>("edit_log_name"), "Log"},
            {line(window, "edit_start"), "Start"},
            {line(window, "edit_stop"), "Stop"},
            {line(window, "edit_note"), "Note"}};
        for (const auto& [widget, name] : named) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(widget);
            QStringList labels;
            // Collects the names of the widgets that act as labels of this field. The comparison
            // with a list of one also fails when a field has no label or more than one.
            for (const auto& [label, relation] : field->relations(QAccessible::Label))
                labels.append(label->text(QAccessible::Name));
            QCOMPARE(labels, QStringList{name});
            // A combo box's name is its text on Linux, where the label relation names it.
            if (!qobject_cast<QComboBox*>(widget))
                QCOMPARE(field->text(QAccessible::Name), name);
        }
        // Closes the window without saving, since this part only looks at it.
        press(window, "edit_cancel_button");
    }

    void a_new_log_obeys_the_rules_of_start_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // CON is the name of a device on Windows, where a file cannot be called that. A slash
        // would make the name a path into another folder. Blanks around a single dot count as no
        // name.
        QTest::newRow("an added session, a reserved name")
            << "add"
            << "CON"
            << "❌ Session not added: reserved log name";
        QTest::newRow("a moved session, a slash") << "move"
                                                  << "a/b"
                                                  << "❌ Session not moved: invalid characters in "
                                                     "log name";
        QTest::newRow("an added session, no name") << "add"
                                                   << " . "
                                                   << "❌ Session not added: a log name is required";
    }
    void a_new_log_obeys_the_rules_of_start() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, message);
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        App& app = fixture.start();
        right_click_row(app, 0);
        // Both windows that can make a log are tried, as each begins its refusal with its own
        // words, not added or not moved, ahead of the reason.
        choose(app, kind == "add" ? "add_session_action" : "edit_session_action");
        QDialog* window =
            message_window(app, kind == "add" ? "add_session_window" : "edit_session_window");
        QComboBox* log = window->findChild<QComboBox*>("edit_log_name");
        log->setCurrentText(name);
        press(window, "edit_save_button");
        // The reason appears in the window, which stays open so that the name can be corrected.
        // Neither Work nor the list of files may have changed.
        QCOMPARE(label_text(window, "edit_message_label"), message);
        QCOMPARE(fixture.read_log("Work"), WORK);
        QCOMPARE(QDir(fixture.log_folder()).entryList({"*.txt"}), QStringList{"Work.txt"});
        press(window, "edit_cancel_button");
    }

    // A move killed after its first log: the next start completes it and says so.
    void a_start_finishes_a_move_cut_short_data() {
        QTest::addColumn<bool>("changed_since");
        QTest::newRow("both logs as the change left them") << false;
        QTest::newRow("the log not yet written changed since") << true;
    }
    void a_start_finishes_a_move_cut_short() {
        QFETCH(bool, changed_since);
        AppFixture fixture;
        fixture.write_log("Work.txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        // The session of 01-03-25, from 09:00 to 10:00, given as times as well as in the texts of
        // the table row.
        const QDateTime start(QDate(2025, 3, 1), QTime(9, 0));
        // The plan lists the receiving log first: files[0] is Play, files[1] is Work. A cut
        // between the two writes therefore leaves the session in both logs, and not in neither.
        const LogChange move =
            *plan_session_move(fixture.log_path("Work"),
                               {"Work", "01-03-25 09:00:00", "01-03-25 10:00:00", "01:00:00"},
                               fixture.log_path("Play"), {start, start.addSecs(3600)});
        // What a kill leaves: the record and Play written, Work not yet.
        const QString record = QDir(fixture.appdata()).filePath("Pellomar/" + LOG_CHANGE_RECORD);
        try {
            // The callback is told of each step, and throwing from it once file 0 is written
            // leaves apply_log_change at that very point. The exception is caught and dropped
            // because it merely stands for the kill.
            apply_log_change(record, move, [](ChangeStep step, int file) {
                if (step == ChangeStep::file_written && file == 0)
                    throw std::runtime_error("killed");
            });
        } catch (const std::runtime_error&) {
        }
        // Without the record the start would have nothing to go by, and the checks below would not
        // be testing a recovery.
        QVERIFY(QFile::exists(record));
        if (changed_since) {
            // Edited by hand meanwhile: nothing is written, and the status says where the
            // record is kept.
            fixture.write_log("Work.txt", PLAY);
            App& app = fixture.start();
            QCOMPARE(app.widgets.status_label->text(),
                     "❌ Change cut short last time not finished: Work changed since (kept in " +
                         QDir::toNativeSeparators(record) + ")");
            // The record stays, since it still holds the change that was not finished, and the
            // message tells where to find it.
            QVERIFY(QFile::exists(record));
            QCOMPARE(content(fixture, "Work"), FileContent(PLAY));
            return;
        }
        App& app = fixture.start();
        // The logs are named in the order of the plan, Play before Work.
        QCOMPARE(app.widgets.status_label->text(),
                 QString("✅ Change of Play and Work cut short last time: completed"));
        // The start has to bring Work to its planned content and leave Play, already written, as
        // it is: adding the session a second time would make Play differ from the plan.
        QCOMPARE(content(fixture, "Work"), move.files[1].after);
        QCOMPARE(content(fixture, "Play"), move.files[0].after);
        QVERIFY(!QFile::exists(record));
        // Newest first: Play of 03-03, Work of 02-03, and the moved session of 01-03, which now
        // belongs to Play.
        QCOMPARE(table_names(app), (QStringList{"Play", "Work", "Play"}));
    }
};

QTEST_MAIN(TestSessionChanges)
#include "test_session_changes.moc"
