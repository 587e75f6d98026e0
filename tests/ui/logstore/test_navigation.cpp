// Moving among logs through the main window: search, row selection, the two pop-up menus,
// VIEW LOG FILE, OPEN LOGS and Refresh, each driven through the real widgets.
#include "app_state.h"
#include "navigation.h"
#include "session_state.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/log_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Status texts expected below. IDLE goes with an empty entry and READY with a name in it, but
// typing alone changes neither: the OPEN LOGS row types "Work" and still expects IDLE.
const QString IDLE = QStringLiteral("Enter Log name and press START to begin");
const QString READY = QStringLiteral("Press START to begin");
// Shown for a name that has no usable log file, and set without a restore time of its own, so it
// stays until something else changes the status.
const QString NOT_FOUND =
    QStringLiteral("❌ Log file not found! Check the name or press START to create a new log");
// The time in this text is the moment the fixture's clock starts at, so it holds only while a test
// starts its session before advancing the clock.
const QString RUNNING = QStringLiteral("Session started 05-03-25 14:07:09");

// Two sessions, 01:00:00 + 00:30:00 = 01:30:00. With PLAY's 00:10:00 the start-up total is
// 01:40:00, and with LATE's 00:05:00 a full reload gives 01:45:00. The expected totals below
// depend on these sums, so change them together.
const QByteArray WORK = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                        "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                        "TOTAL: 01:30:00\n";
// Its one session is newer than both in WORK, which puts Play at row 0 and Work at rows 1 and 2
// after start-up.
const QByteArray PLAY = "03-03-25 20:00:00 | 03-03-25 20:10:00 | TIME: 00:10:00\n"
                        "TOTAL: 00:10:00\n";
// Written after start-up: only a reload shows it.
const QByteArray LATE = "04-03-25 08:00:00 | 04-03-25 08:05:00 | TIME: 00:05:00\n"
                        "TOTAL: 00:05:00\n";

// The order of the writes matters: Work and Play exist when the app loads its table, while Late
// comes after. A test can thus tell a handler that reads the folder again from one that works on
// the rows already loaded.
App& start_with_logs(AppFixture& fixture) {
    fixture.write_log("Work.txt", WORK);
    fixture.write_log("Play.txt", PLAY);
    App& app = fixture.start();
    fixture.write_log("Late.txt", LATE);
    return app;
}

// Joins both labels so that one data column can check them together, as in "TOTAL LOGS: 2, TOTAL
// SESSIONS: 3".
QString counts(const App& app) {
    return app.widgets.total_logs_label->text() + ", " + app.widgets.total_sessions_label->text();
}

// Clears first, since typed characters would otherwise join the text already there. Typing sends
// the name through the entry's own input rules, which a plain setText() could bypass. Empty text
// just leaves the entry empty.
void set_entry(App& app, const QString& text) {
    app.widgets.category_entry->clear();
    AppFixture::type(app.widgets.category_entry, text);
}

// The result is in viewport coordinates, so pass it on with tree->viewport() and not with the tree
// itself, whose origin also takes in the headings. The row must exist.
QPoint row_centre(const App& app, int row) {
    return app.widgets.tree->visualItemRect(app.widgets.tree->topLevelItem(row)).center();
}

// Sends a left click straight to the viewport. It makes the row current as well as selected, which
// is what lets the handlers take its log.
void click_row(App& app, int row) {
    QTest::mouseClick(app.widgets.tree->viewport(), Qt::LeftButton, {}, row_centre(app, row));
}

// Through the window, as the platform delivers it: the press and the context menu request.
void right_click(App& app, QWidget* widget, const QPoint& pos) {
    // The window must be on screen first: the click goes to its native window handle, and
    // positions are mapped from the widget into that window.
    QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
    QTest::mouseClick(app.widgets.window->windowHandle(), Qt::RightButton, {},
                      widget->mapTo(app.widgets.window, pos));
}

// Null when no popup is open, and also when the open popup is not a QMenu, so a comparison with
// the expected menu fails in both cases.
QMenu* open_menu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A separator has no text of its own, so it is listed as "---" to keep its place in the expected
// order.
QStringList menu_texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Finds the first action whose text matches exactly, emoji included; null when there is none.
QAction* menu_action(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Picks an entry as a user does, with a click at the action's place inside the menu. The menu must
// already be open, since a hidden one would not take the click as a user's choice.
void choose(QMenu* menu, const QString& text) {
    QAction* action = menu_action(menu, text);
    // Gives the wanted text as the failure message, so a renamed entry is easy to spot.
    QVERIFY2(action, qPrintable(text));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // A chosen entry closes its menu. One still showing means the click missed the action or hit a
    // disabled one.
    QVERIFY(!menu->isVisible());
}

// Every file under the folder, with its size.
QStringList files_under(const QString& folder) {
    QStringList files;
    // Hidden and system files are asked for as well, because a plain QDir::Files listing leaves
    // them out and a stray file could go unseen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // With the size in the text, a file that grew or shrank makes two listings differ, not
        // just one that was added or removed.
        files.append(it.filePath() + " " + QString::number(it.fileInfo().size()));
    }
    // QDirIterator promises no order, so the list is sorted to make two listings comparable.
    files.sort();
    return files;
}

} // namespace

// The tests share no state through this class: each builds its own AppFixture, and with it a fresh
// app and log folder. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestNavigation : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        // Qt Test runs this after every test function and data row. A failed check can leave a
        // menu open, and an open popup would catch the next test's mouse clicks.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // One row per user action, with everything that action may touch: status, colour, total,
    // table, entry, opened paths and counts. The columns that should stay unchanged matter as much
    // as the others. A row of -1 means the action needs no table row.
    void summary_of_effects_data() {
        QTest::addColumn<QString>("searched"); // a search run first
        QTest::addColumn<QString>("started");  // a session started then
        QTest::addColumn<QString>("typed");    // else the entry's text
        QTest::addColumn<QString>("removed");  // a log file removed before the action
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("restored"); // the status 2500 ms later; empty: it stays
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("opened"); // log names, or LOG_FOLDER
        QTest::addColumn<QString>("counts");

        // Table contents by log name, newest session first: Play on 03-03, then Work on 02-03 and
        // 01-03. Late, on 04-03, goes on top once the files are read again.
        const QStringList first = {"Play", "Work", "Work"};
        const QStringList all = {"Late", "Play", "Work", "Work"};
        const QStringList work = {"Work", "Work"};
        // Just the Refresh rows expect the new counts. A search for an empty name does list Late's
        // session, yet it leaves the count labels as they were.
        const QString old_counts = "TOTAL LOGS: 2, TOTAL SESSIONS: 3";
        const QString new_counts = "TOTAL LOGS: 3, TOTAL SESSIONS: 4";
        const QString black = "black";

        const QStringList none;
        // clang-format off
        // Each row: searched, started, typed, removed, action, row;
        //           status, colour, restored, total_label, table, entry, opened, counts.
        QTest::newRow("search with an empty name shows all logs again")
            << "Work" << "" << "" << "" << "SEARCH" << -1
            << IDLE << black << "" << "TOTAL: 01:45:00" << all << "" << none << old_counts;
        // The refused name gives the same answer as a missing log, and the table and total of the
        // earlier search for "Work" stay.
        QTest::newRow("search for a refused name is a log without a file")
            << "Work" << "" << "a/b" << "" << "SEARCH" << -1
            << NOT_FOUND << "#091580" << "" << "TOTAL: 01:30:00" << work << "a/b" << none << old_counts;
        QTest::newRow("search for a log without a file keeps the results")
            << "Work" << "" << "Nope" << "" << "SEARCH" << -1
            << NOT_FOUND << "#091580" << "" << "TOTAL: 01:30:00" << work << "Nope" << none << old_counts;
        // Return in the entry does what the SEARCH button does: the table narrows to Play, and the
        // total becomes that log's 00:10:00.
        QTest::newRow("search by Return shows that log")
            << "" << "" << "Play" << "" << "Return" << -1
            << READY << black << "" << "TOTAL: 00:10:00" << QStringList{"Play"} << "Play" << none << old_counts;

        // The error is a passing message. After 2500 ms the status falls back to IDLE, as the
        // entry is still empty.
        QTest::newRow("view log file with an empty name")
            << "" << "" << "" << "" << "VIEW LOG FILE" << -1
            << "❌ Enter Log name to view file!" << "#BA0606" << IDLE
            << "TOTAL: 01:40:00" << first << "" << none << old_counts;
        // The total is 00:00:00 because START took "Fresh", a log with no sessions yet. The
        // passing message gives way to the running session's status, not to READY.
        QTest::newRow("view log file before the running session's file exists")
            << "" << "Fresh" << "" << "" << "VIEW LOG FILE" << -1
            << "⚠️ Log file will be created after session ends" << "#091580" << RUNNING
            << "TOTAL: 00:00:00" << first << "Fresh" << none << old_counts;
        // The session's own log does not match the text "Fresh." still in the entry, so the answer
        // is NOT_FOUND and not the message about a file yet to be created.
        QTest::newRow("view log file: a trailing dot typed at START names another log")
            << "" << "Fresh." << "" << "" << "VIEW LOG FILE" << -1
            << NOT_FOUND << "#091580" << "" << "TOTAL: 00:00:00" << first << "Fresh." << none << old_counts;
        QTest::newRow("view log file without a log file")
            << "" << "" << "Nope" << "" << "VIEW LOG FILE" << -1
            << NOT_FOUND << "#091580" << "" << "TOTAL: 01:40:00" << first << "Nope" << none << old_counts;
        // Opening the file sets the status to READY but leaves the total at the start-up 01:40:00;
        // it does not switch to Work's 01:30:00.
        QTest::newRow("view log file opens it")
            << "" << "" << "Work" << "" << "VIEW LOG FILE" << -1
            << READY << black << "" << "TOTAL: 01:40:00" << first << "Work" << QStringList{"Work"} << old_counts;
        // Here the total is Work's 01:30:00, put there by START and not by the view button.
        QTest::newRow("view log file opens it while a session runs")
            << "" << "Work" << "" << "" << "VIEW LOG FILE" << -1
            << RUNNING << black << "" << "TOTAL: 01:30:00" << first << "Work" << QStringList{"Work"} << old_counts;

        QTest::newRow("open logs opens the folder and changes nothing else")
            << "" << "" << "Work" << "" << "OPEN LOGS" << -1
            << IDLE << black << "" << "TOTAL: 01:40:00" << first << "Work" << QStringList{"LOG_FOLDER"} << old_counts;

        // Row 2 belongs to Work, but the running session keeps its name in the entry, its total
        // and its status.
        QTest::newRow("a click on a row while a session runs changes nothing")
            << "" << "Fresh" << "" << "" << "click" << 2
            << RUNNING << black << "" << "TOTAL: 00:00:00" << first << "Fresh" << none << old_counts;
        // Row 0 is Play, so its name replaces the typed "Nope" and its 00:10:00 replaces the
        // total.
        QTest::newRow("a click on a row takes its log")
            << "" << "" << "Nope" << "" << "click" << 0
            << READY << black << "" << "TOTAL: 00:10:00" << first << "Play" << none << old_counts;
        // The click takes Play at row 0, then Down moves to row 1 and takes Work, which gives
        // 01:30:00.
        QTest::newRow("the arrow keys take the next row's log")
            << "" << "" << "" << "" << "click, Down" << 0
            << READY << black << "" << "TOTAL: 01:30:00" << first << "Work" << none << old_counts;
        // A selected row is not necessarily the current one. The handler goes by the current row,
        // so a selection alone leaves the typed "Nope" in place.
        QTest::newRow("a selection change without a focus row does nothing")
            << "" << "" << "Nope" << "" << "select" << 1
            << IDLE << black << "" << "TOTAL: 01:40:00" << first << "Nope" << none << old_counts;

        // The right click itself makes row 1 current and takes its log, which explains the new
        // entry text and total before anything is opened.
        QTest::newRow("table menu entry opens the focus row's log")
            << "" << "" << "" << "" << "table menu" << 1
            << READY << black << "" << "TOTAL: 01:30:00" << first << "Work" << QStringList{"Work"} << old_counts;
        // The table still lists Play from the load, while the total is worked out from the file
        // and so falls to 00:00:00. Nothing is opened, and the status stays READY instead of
        // turning to NOT_FOUND.
        QTest::newRow("table menu entry for a log file removed since the load")
            << "" << "" << "" << "Play" << "table menu" << 0
            << READY << black << "" << "TOTAL: 00:00:00" << first << "Play" << none << old_counts;
        // The entry holds "Work", a log that exists, yet nothing opens: this menu entry goes by
        // the table's current row and not by the entry's text.
        QTest::newRow("table menu entry without a focus row")
            << "" << "" << "Work" << "" << "table menu entry" << -1
            << IDLE << black << "" << "TOTAL: 01:40:00" << first << "Work" << none << old_counts;

        // Refresh drops the search filter, so Late and Play come back into the table. The running
        // session keeps its entry and total, and its status returns after the message.
        QTest::newRow("refresh while a session runs")
            << "Work" << "Work" << "" << "" << "Refresh" << -1
            << "✅ Table refreshed" << "#186E0D" << RUNNING
            << "TOTAL: 01:30:00" << all << "Work" << none << new_counts;
        QTest::newRow("refresh after a search keeps the entry and the total")
            << "Work" << "" << "Work" << "" << "Refresh" << -1
            << "✅ Table refreshed" << "#186E0D" << READY
            << "TOTAL: 01:30:00" << all << "Work" << none << new_counts;
        // The total stays at 01:40:00 although Late's 00:05:00 is now in the table: Refresh renews
        // rows and counts, not the total.
        QTest::newRow("refresh with an empty entry")
            << "" << "" << "" << "" << "Refresh" << -1
            << "✅ Table refreshed" << "#186E0D" << IDLE
            << "TOTAL: 01:40:00" << all << "" << none << new_counts;
        // clang-format on
    }

    // Plays one row in a fixed order: search, remove the file, start a session or type a name,
    // act, check, then check again after 2500 ms. A new action name needs a branch here, or the
    // row fails as unknown.
    void summary_of_effects() {
        QFETCH(QString, searched);
        QFETCH(QString, started);
        QFETCH(QString, typed);
        QFETCH(QString, removed);
        QFETCH(QString, action);
        QFETCH(int, row);
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        if (!searched.isEmpty()) {
            set_entry(app, searched);
            AppFixture::click(app.widgets.search_button);
        }
        // Removed after the app has loaded its table, so the row is still listed while its file is
        // gone.
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(fixture.log_path(removed)));
        if (!started.isEmpty()) {
            set_entry(app, started);
            AppFixture::click(app.widgets.start_button);
            QVERIFY(app.session->running);
        } else {
            // Runs for an empty text too, which clears the name a search left in the entry. The
            // row that searches for an empty name after "Work" needs this.
            set_entry(app, typed);
        }

        if (action == "SEARCH") {
            AppFixture::click(app.widgets.search_button);
        } else if (action == "Return") {
            QTest::keyClick(app.widgets.category_entry, Qt::Key_Return);
        } else if (action == "VIEW LOG FILE") {
            AppFixture::click(app.widgets.log_button);
        } else if (action == "OPEN LOGS") {
            AppFixture::click(app.widgets.folder_button);
        } else if (action == "click") {
            click_row(app, row);
        } else if (action == "click, Down") {
            click_row(app, row);
            QTest::keyClick(app.widgets.tree, Qt::Key_Down);
        } else if (action == "select") {
            // setSelected() changes the selection without moving the current item, and the check
            // after it confirms that the case is really set up.
            app.widgets.tree->topLevelItem(row)->setSelected(true);
            QVERIFY(!app.widgets.tree->currentItem());
        } else if (action == "table menu") {
            right_click(app, app.widgets.tree->viewport(), row_centre(app, row));
            QCOMPARE(open_menu(), app.widgets.table_menu);
            choose(app.widgets.table_menu, "📄 VIEW LOG FILE");
        } else if (action == "table menu entry") {
            // Triggers the first entry, VIEW LOG FILE, without opening the menu. A right click on
            // a row would make that row current and spoil the case.
            app.widgets.table_menu->actions().constFirst()->trigger();
        } else if (action == "Refresh") {
            app.widgets.refresh_table_action->trigger();
        } else {
            QFAIL(qPrintable("unknown action " + action));
        }

        QFETCH(QStringList, opened);
        QFETCH(QString, colour);
        // The fixture's folder is known only at run time, so the data holds log names and they
        // become paths here. LOG_FOLDER marks the folder itself.
        QStringList opened_paths;
        for (const QString& name : opened)
            opened_paths.append(name == "LOG_FOLDER" ? fixture.log_folder()
                                                     : fixture.log_path(name));
        QTEST(app.widgets.status_label->text(), "status");
        QCOMPARE(status_colour(app), QColor(colour));
        QTEST(app.widgets.total_label->text(), "total");
        QTEST(table_names(app), "table");
        QTEST(app.widgets.category_entry->text(), "entry");
        // The fixture's desktop records the paths the app asks to open, in order. An empty list
        // checks that nothing was opened.
        QCOMPARE(fixture.desktop.opened_paths, opened_paths);
        QTEST(counts(app), "counts");

        QFETCH(QString, restored);
        QFETCH(QString, status);
        // Moves the fixture's clock without a real wait. A row with no restored text must still
        // show its first status afterwards, which proves that no timer was left to change it.
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), restored.isEmpty() ? status : restored);
        if (!restored.isEmpty())
            QCOMPARE(status_colour(app), QColor("black"));
    }

    // The typed blanks must not become part of the name looked up, or the log "Work" would not be
    // found.
    void search_trims_the_blanks_around_the_name() {
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        set_entry(app, "  Work  ");
        AppFixture::click(app.widgets.search_button);
        // Newest first, the reverse of the order in the file.
        const std::vector<TableEntry> expected = {
            {"Work", "02-03-25 09:00:00", "02-03-25 09:30:00", "00:30:00"},
            {"Work", "01-03-25 09:00:00", "01-03-25 10:00:00", "01:00:00"}};
        QCOMPARE(table_entries(app.widgets.tree), expected);
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:30:00"));
        QCOMPARE(app.widgets.status_label->text(), READY);
    }

    // Names holding a path separator or a colon, plus a device name on Windows. The test puts a
    // real file where each would lead, so that a handler using the name as a path gives itself
    // away.
    void names_that_could_leave_the_log_folder_touch_no_path_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash up out of the folder") << "../Secret";
        QTest::newRow("slash into a subfolder") << "sub/Secret";
        QTest::newRow("backslash") << "..\\Secret";
        QTest::newRow("colon of a drive") << "C:Secret";
#ifdef Q_OS_WIN
        // There "CON.txt" is the console in every folder, no log; elsewhere a log like any.
        QTest::newRow("device name") << "CON";
#endif
    }
    void names_that_could_leave_the_log_folder_touch_no_path() {
        QFETCH(QString, name);
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        // Gives the table and total known contents, 01:30:00, that the refused name must leave
        // alone.
        set_entry(app, "Work");
        AppFixture::click(app.widgets.search_button);
        // Where the name would lead if it were made into a path: a log with 05:00:00.
        const QString reached = QDir(fixture.log_folder()).filePath(name + ".txt");
        // Names such as "sub/Secret" point into a folder that does not exist yet, and writing the
        // file would fail without it.
        QVERIFY(QDir().mkpath(QFileInfo(reached).path()));
#ifdef Q_OS_WIN
        // There "CON.txt" is the console in every folder: it exists without being written.
        if (name != "CON")
#endif
            test::write_bytes(reached, "01-03-25 09:00:00 | 01-03-25 14:00:00 | TIME: 05:00:00\n"
                                       "TOTAL: 05:00:00\n");
        // Taken after the planted file is written, so that file belongs to the expected state and
        // later differences come from the app.
        const QStringList files = files_under(fixture.home()) + files_under(fixture.appdata());
        const std::vector<TableEntry> table = table_entries(app.widgets.tree);

        set_entry(app, name);
        AppFixture::click(app.widgets.search_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        // Reading the planted log would show 05:00:00 here.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:30:00"));
        QCOMPARE(table_entries(app.widgets.tree), table);

        // VIEW LOG FILE must refuse the same name as SEARCH does, since it takes its name from the
        // same entry.
        AppFixture::click(app.widgets.log_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);

        // A recovered session carries its name from a file, and is checked all the same.
        put_entry_at_top(app, {name, "01-03-25 09:00:00", "01-03-25 14:00:00", "05:00:00"});
        // Empties the entry, so the name seen after the click can have come only from the row.
        set_entry(app, "");
        click_row(app, 0);
        QCOMPARE(app.widgets.category_entry->text(), name);
        // The row's name goes into the entry as it is, but its file is not read: the total is
        // 00:00:00, not the planted 05:00:00.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:00"));
        QCOMPARE(app.widgets.status_label->text(), READY);
        right_click(app, app.widgets.tree->viewport(), row_centre(app, 0));
        QCOMPARE(open_menu(), app.widgets.table_menu);
        choose(app.widgets.table_menu, "📄 VIEW LOG FILE");

        // Covers both ways of viewing tried above, the button and the table menu.
        QCOMPARE(fixture.desktop.opened_paths, QStringList{});
        QCOMPARE(files_under(fixture.home()) + files_under(fixture.appdata()), files);
    }

    // Logs made by hand under names no new log may take, read in full though their cells show
    // them cut: every handler takes them as logs.
    void a_log_made_by_hand_under_a_name_no_new_log_may_take_is_a_log_data() {
        // The long name has 25 × 9 + 5 = 230 characters, far beyond the 75 the entry lets a user
        // type.
        QTest::addColumn<QString>("name");
        QTest::newRow("230 characters, cut short in its cell")
            << QString("Long log ").repeated(25) + "name!";
#ifndef Q_OS_WIN
        // Windows makes no such file under its plain name.
        QTest::newRow("a Windows device name") << "aux";
        QTest::newRow("a device name before a dot") << "Con.2024";
#endif
    }
    void a_log_made_by_hand_under_a_name_no_new_log_may_take_is_a_log() {
        QFETCH(QString, name);
        AppFixture fixture;
        fixture.write_log(name + ".txt", WORK);
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        const QString path = fixture.log_path(name);
        // The full name is expected, so it must be kept apart from the shortened text in the cell.
        // Play's session is newest and takes row 0.
        QCOMPARE(table_names(app), (QStringList{"Play", name, name}));

        // Row 1 is the newer of the two sessions of the log under test.
        click_row(app, 1);
        QCOMPARE(app.widgets.category_entry->text(), name);
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:30:00"));
        QCOMPARE(app.widgets.status_label->text(), READY);
        right_click(app, app.widgets.tree->viewport(), row_centre(app, 1));
        choose(app.widgets.table_menu, "📄 VIEW LOG FILE");
        QCOMPARE(fixture.desktop.opened_paths, QStringList{path});

        // The button reads the name from the entry, where the click put it, so it must open the
        // same path a second time.
        AppFixture::click(app.widgets.log_button);
        QCOMPARE(fixture.desktop.opened_paths, (QStringList{path, path}));
        QCOMPARE(app.widgets.status_label->text(), READY);
        AppFixture::click(app.widgets.search_button);
        // Play drops out, which shows that the search took the full name and matched both of its
        // rows.
        QCOMPARE(table_names(app), (QStringList{name, name}));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:30:00"));
        QCOMPARE(app.widgets.status_label->text(), READY);

        AppFixture::click(app.widgets.start_button);
        QVERIFY(app.session->running);
        fixture.time.advance(2000);
        AppFixture::click(app.widgets.stop_button);
        // WORK holds two lines with "| TIME: ", so three are expected now. The TOTAL line does not
        // match the pattern and is not counted.
        QCOMPARE(fixture.read_log(name).count("| TIME: "), WORK.count("| TIME: ") + 1);
        // The new session joins the searched log's rows, and Play stays filtered out.
        QCOMPARE(table_names(app), (QStringList{name, name, name}));
    }

    // NOT_FOUND neither starts a restore timer nor cancels one already running. The timer of an
    // earlier message therefore still ends on time and replaces it.
    void not_found_gives_way_when_an_earlier_message_restores() {
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        set_entry(app, "Work");
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(60 * 1000);
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:01:00 to Work"));
        fixture.time.advance(1000);

        set_entry(app, "Nope");
        AppFixture::click(app.widgets.search_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        // The saved message was set 1000 ms before the search, so 1000 + 1499 = 2499 ms have
        // passed and its timer is one millisecond short. The next step reaches 2500 ms.
        fixture.time.advance(1499);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        fixture.time.advance(1);
        // READY and not IDLE, because the entry holds a name, even one without a log.
        QCOMPARE(app.widgets.status_label->text(), READY);
        QCOMPARE(status_colour(app), QColor("black"));
    }

    void right_click_selects_the_row_while_a_session_runs() {
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        set_entry(app, "Fresh");
        AppFixture::click(app.widgets.start_button);
        // Puts the selection on row 0 first, so the right click on row 2 has something to move it
        // from.
        click_row(app, 0);

        const QPoint at = row_centre(app, 2);
        right_click(app, app.widgets.tree->viewport(), at);
        QTreeWidgetItem* work = app.widgets.tree->topLevelItem(2);
        QCOMPARE(app.widgets.tree->selectedItems(), QList<QTreeWidgetItem*>{work});
        QCOMPARE(app.widgets.tree->currentItem(), work);
        // During a session the right click moves the selection and the current row, but not the
        // entry, total or status.
        QCOMPARE(app.widgets.category_entry->text(), QString("Fresh"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:00"));
        QCOMPARE(app.widgets.status_label->text(), RUNNING);
        QMenu* menu = open_menu();
        QCOMPARE(menu, app.widgets.table_menu);
        QCOMPARE(menu_texts(menu),
                 (QStringList{"📄 VIEW LOG FILE", "✏️ EDIT SESSION", "🗑️ DELETE SESSION",
                              "➕ ADD SESSION", "✏️ RENAME LOG", "↩️ UNDO", "📝 NOTE…"}));
        // The menu opens with its corner at the mouse position, compared in screen coordinates.
        QCOMPARE(menu->pos(), app.widgets.tree->viewport()->mapToGlobal(at));
        choose(menu, "📄 VIEW LOG FILE");
        // The log opened is the clicked row's, Work, and not Fresh, which the session is using.
        QCOMPARE(fixture.desktop.opened_paths, QStringList{fixture.log_path("Work")});
        QCOMPARE(app.widgets.status_label->text(), RUNNING);

        // The same menu, built once, for the next row.
        right_click(app, app.widgets.tree->viewport(), row_centre(app, 1));
        // Compares pointers: a menu built anew for every click would fail here.
        QCOMPARE(open_menu(), menu);
        QCOMPARE(app.widgets.tree->selectedItems(),
                 QList<QTreeWidgetItem*>{app.widgets.tree->topLevelItem(1)});
    }

    void right_click_off_the_rows_changes_nothing_data() {
        QTest::addColumn<bool>("on_heading");
        QTest::newRow("on the headings") << true;
        QTest::newRow("below the last row") << false;
    }
    void right_click_off_the_rows_changes_nothing() {
        QFETCH(bool, on_heading);
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        // Makes Work current, then the entry is typed over. If a right click off the rows were
        // handled as one on a row, the entry would change from "Typed".
        click_row(app, 1);
        set_entry(app, "Typed");
        QTreeWidgetItem* work = app.widgets.tree->topLevelItem(1);

        if (on_heading)
            right_click(app, app.widgets.tree->header(),
                        QPoint(90, app.widgets.tree->header()->height() / 2));
        else
            right_click(app, app.widgets.tree->viewport(), row_centre(app, 2) + QPoint(0, 40));
        // Neither the headings nor the empty space under the rows may open a menu.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(app.widgets.tree->selectedItems(), QList<QTreeWidgetItem*>{work});
        QCOMPARE(app.widgets.tree->currentItem(), work);
        QCOMPARE(app.widgets.category_entry->text(), QString("Typed"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:30:00"));
    }

    void no_focus_row_after_a_load_until_the_user_touches_one() {
        AppFixture fixture;
        App& app = start_with_logs(fixture);
        // A widget has keyboard focus only while its window is active, so the focus checks below
        // need this wait.
        app.widgets.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.widgets.window));
        click_row(app, 1);
        QVERIFY(app.widgets.tree->hasFocus());
        set_entry(app, "Typed");
        app.widgets.refresh_table_action->trigger();
        // The reload builds the rows again. A row left current would later send its log's name
        // into the entry without the user touching the table.
        QVERIFY(!app.widgets.tree->currentItem());
        QVERIFY(app.widgets.tree->selectedItems().isEmpty());
        QCOMPARE(app.widgets.category_entry->text(), QString("Typed"));

        // Focus coming back by keyboard makes no row current.
        app.widgets.category_entry->setFocus(Qt::TabFocusReason);
        // Qt's item views normally make the first row current when focus arrives by other means
        // than the mouse. The tree must hold that back, or tabbing through the window would
        // overwrite the entry.
        app.widgets.tree->setFocus(Qt::TabFocusReason);
        QVERIFY(app.widgets.tree->hasFocus());
        QVERIFY(!app.widgets.tree->currentItem());

        // The first key press touches the first row.
        QTest::keyClick(app.widgets.tree, Qt::Key_Down);
        // Late is at the top since the refresh, so its name and its 00:05:00 are the ones taken.
        QCOMPARE(app.widgets.tree->currentItem(), app.widgets.tree->topLevelItem(0));
        QCOMPARE(app.widgets.category_entry->text(), QString("Late"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:05:00"));
    }

    void entry_menu_acts_as_the_shortcuts_do() {
        AppFixture fixture;
        App& app = fixture.start();
        QLineEdit* entry = app.widgets.category_entry;
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Paste depends on the clipboard, which may hold text from an earlier test, so it is
        // emptied to make Paste start out disabled.
        clipboard->clear();
        right_click(app, entry, QPoint(10, 10));
        QMenu* menu = open_menu();
        QVERIFY(menu);
        QCOMPARE(menu_texts(menu), (QStringList{"Copy", "Paste", "Cut", "---", "Select All"}));
        // Nothing to copy, cut, paste or select yet.
        for (const QAction* action : menu->actions())
            QVERIFY(action->isSeparator() || !action->isEnabled());
        // An open popup would take the next mouse click for itself.
        menu->close();

        set_entry(app, "Work log");
        // Selects "Work", the first four characters. The right click that follows must leave the
        // selection as it is, or Copy would have nothing to take.
        entry->setSelection(0, 4);
        right_click(app, entry, QPoint(10, 10));
        choose(open_menu(), "Copy");
        QCOMPARE(clipboard->text(), QString("Work"));
        // Start 4, length 4: the blank and "log". Cut leaves "Work" in the entry and puts " log"
        // on the clipboard.
        entry->setSelection(4, 4);
        right_click(app, entry, QPoint(10, 10));
        choose(open_menu(), "Cut");
        QCOMPARE(entry->text(), QString("Work"));
        QCOMPARE(clipboard->text(), QString(" log"));
        // Paste goes in at the cursor, so " log" lands in front of "Work". A right click that
        // moved the cursor would give another result.
        entry->setCursorPosition(0);
        right_click(app, entry, QPoint(10, 10));
        choose(open_menu(), "Paste");
        QCOMPARE(entry->text(), QString(" logWork"));
        right_click(app, entry, QPoint(10, 10));
        choose(open_menu(), "Select All");
        QCOMPARE(entry->selectedText(), QString(" logWork"));
    }

    void entry_menu_paste_obeys_the_length_limit() {
        AppFixture fixture;
        App& app = fixture.start();
        QLineEdit* entry = app.widgets.category_entry;
        // 70 code points, 71 UTF-16 units.
        const QString seventy = "😀" + QString(69, 'a');
        // The emoji takes two UTF-16 units but counts as one character towards the limit.
        set_entry(app, seventy);
        QCOMPARE(entry->text(), seventy);

        // 70 + 6 = 76, one over the limit of 75. The paste is refused whole, not cut to fit.
        QGuiApplication::clipboard()->setText("123456");
        right_click(app, entry, QPoint(10, 10));
        choose(open_menu(), "Paste");
        QCOMPARE(entry->text(), seventy);

        // 70 + 5 = 75 just fits, though the text now takes 76 UTF-16 units, so the limit is
        // counted in code points.
        QGuiApplication::clipboard()->setText("12345");
        right_click(app, entry, QPoint(10, 10));
        choose(open_menu(), "Paste");
        QCOMPARE(entry->text(), seventy + "12345");
    }

    void a_row_name_that_breaks_the_rules_keeps_the_entry_working_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("search_status");
        // Empty when START takes the name.
        QTest::addColumn<QString>("refusal");
        // Named by hand: the entry would not let one type either. The length limit is for new
        // logs only.
        QTest::newRow("90 characters") << QString(90, 'w') << READY << QString();
#ifndef Q_OS_WIN
        // Windows file names never hold a control character.
        QTest::newRow("a tab inside")
            << "Work\tPlay" << NOT_FOUND << QString("❌ Invalid characters in log name!");
#endif
    }
    // A click on a row can put a name into the entry that typing could not. The entry must stay
    // usable then: Return, START and later edits still work.
    void a_row_name_that_breaks_the_rules_keeps_the_entry_working() {
        QFETCH(QString, name);
        QFETCH(QString, search_status);
        QFETCH(QString, refusal);
        AppFixture fixture;
        fixture.write_log(name + ".txt", WORK);
        App& app = fixture.start();
        QLineEdit* entry = app.widgets.category_entry;
        click_row(app, 0);
        QCOMPARE(entry->text(), name);

        // Return searches it.
        app.widgets.status_label->clear();
        // QLineEdit holds back returnPressed when a validator does not accept the text, so this
        // step matters for names outside the typing rules.
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(app.widgets.status_label->text(), search_status);

        // START refuses it, and nothing is written; or its log takes the session.
        AppFixture::click(app.widgets.start_button);
        if (refusal.isEmpty()) {
            QVERIFY(app.session->running);
            fixture.time.advance(2000);
            AppFixture::click(app.widgets.stop_button);
            QVERIFY(!app.session->running);
            // Two sessions in WORK plus the new one. The over-long name takes it because its log
            // already exists.
            QCOMPARE(fixture.read_log(name).count("| TIME: "), WORK.count("| TIME: ") + 1);
        } else {
            QVERIFY(!app.session->running);
            QCOMPARE(app.widgets.status_label->text(), refusal);
            // A refused START leaves the file as it was, byte for byte.
            QCOMPARE(fixture.read_log(name), WORK);
        }

        // Edits are judged again: none may leave the text past the rules, a fresh name may.
        entry->end(false);
        // Adding to a name that already breaks the rules leaves it breaking them, so the key is
        // refused and the text stays.
        AppFixture::type(entry, "x");
        QCOMPARE(entry->text(), name);
        // With everything selected, the first key replaces the whole name, and the text is within
        // the rules again.
        entry->selectAll();
        AppFixture::type(entry, "Work");
        QCOMPARE(entry->text(), QString("Work"));
        AppFixture::type(entry, QString(80, 'a'));
        // Typed keys are judged one by one, so 4 + 71 = 75 characters get in and the last nine are
        // dropped. A paste, by contrast, is refused whole.
        QCOMPARE(entry->text(), "Work" + QString(71, 'a'));
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
    }

    void entry_menu_is_unbound_while_a_session_runs() {
        AppFixture fixture;
        App& app = fixture.start();
        set_entry(app, "Work");
        AppFixture::click(app.widgets.start_button);
        // While a session runs its name is fixed, so the entry offers no menu that could cut or
        // paste over it.
        right_click(app, app.widgets.category_entry, QPoint(10, 10));
        QVERIFY(!QApplication::activePopupWidget());
        AppFixture::click(app.widgets.stop_button);
        right_click(app, app.widgets.category_entry, QPoint(10, 10));
        // Stopping binds the menu again, so the state must follow the session and not be set once.
        QVERIFY(open_menu());
    }
};

// Supplies a main() with a QApplication, which widgets and the clipboard need. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
