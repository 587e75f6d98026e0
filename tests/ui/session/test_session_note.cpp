// The running session's note: typed in "Pellomar Note" from the table menu or the compact
// view's menu, kept in the autosave file's fifth line at once, stored with the session at STOP,
// carried through a crash into the recovered line, and shown as the row's tooltip.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "session_note.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// A stored log whose note holds markup: the tooltip test needs the tags to prove that they are
// shown as plain text.
const QByteArray PLAY = "03-03-25 20:00:00 | 03-03-25 20:10:00 | TIME: 00:10:00 | Note: chess "
                        "<b>club</b>\nTOTAL: 00:10:00\n";

QString autosave_path(AppFixture& fixture) {
    return fixture.app().storage.AUTOSAVE_FILE;
}

// Looks the entry up by object name, so the same helper serves the table menu and the compact
// view's menu.
QAction* note_entry(QMenu* menu) {
    return menu->findChild<QAction*>("note_action");
}

// The note typed into the window opened from the table menu's entry.
void write_note(App& app, const QString& text) {
    QMenu* menu = app.widgets.table_menu;
    // The menu is never popped up here; the signal is sent by hand, and the entry's enabled state
    // is read only after it.
    emit menu->aboutToShow();
    QVERIFY(note_entry(menu)->isEnabled());
    note_entry(menu)->trigger();
    QDialog* window = message_window(app, "note_window");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Pellomar Note"));
    QLineEdit* entry = window->findChild<QLineEdit*>("note_entry");
    // Typing replaces the selection, so a second note takes the place of the first: "second", not
    // "firstsecond".
    entry->selectAll();
    QTest::keyClicks(entry, text);
    press(window, "note_save_button");
    QVERIFY(!message_window(app, "note_window"));
}

} // namespace

class TestSessionNote : public QObject {
    Q_OBJECT

  private slots:
    // Follows one note from the window to the autosave file and then to the log, and ends with a
    // session that must not inherit it.
    void a_note_goes_into_the_autosave_file_and_the_line_at_stop() {
        AppFixture fixture;
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        QMenu* menu = app.widgets.table_menu;
        emit menu->aboutToShow();
        // A stored log alone is not enough: with no session running the entry stays disabled.
        QVERIFY(!note_entry(menu)->isEnabled());
        start_session(app, "Work");
        // The spaces at both ends are expected to be trimmed, while the bar inside, which also
        // separates the fields of a log line, has to stay in the note.
        write_note(app, "  invoice | Acme ");
        // The clock has not moved since START, so start and stop are equal and the time is zero:
        // the note is on disk without waiting for an autosave tick.
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Work\n05-03-25 14:07:09\n05-03-25 14:07:09\n00:00:00\n"
                            "Note: invoice | Acme\n"));
        // 90 seconds after 14:07:09 is 14:08:39, the stop time expected below.
        fixture.time.advance(90 * 1000);
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Work"),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:08:39 | TIME: 00:01:30 | "
                            "Note: invoice | Acme\nTOTAL: 00:01:30\n"));
        // The next session starts without it.
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(1000);
        AppFixture::click(app.widgets.stop_button);
        // The line has to end right after its time; a note carried over would stand between
        // "00:00:01" and the line break.
        QVERIFY(fixture.read_log("Work").contains("TIME: 00:00:01\nTOTAL"));
    }

    // UNDO takes back a note while its session runs; once stored, the note is the log's.
    void undo_takes_back_a_note_while_its_session_runs() {
        AppFixture fixture;
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        start_session(app, "Work");
        write_note(app, "first");
        QCOMPARE(app.widgets.status_label->text(), QString("📝 Note for Work"));
        write_note(app, "second");
        QAction* undo = app.widgets.table_menu->findChild<QAction*>("undo_action");
        undo->trigger();
        QCOMPARE(app.widgets.status_label->text(), QString("↩️ Undone: Note for Work"));
        // UNDO goes back one step, to the earlier note, and the autosave file follows at once; the
        // session itself runs on.
        QVERIFY(read_bytes(autosave_path(fixture)).endsWith("\nNote: first\n"));
        AppFixture::click(app.widgets.stop_button);
        QVERIFY(fixture.read_log("Work").contains(" | Note: first\n"));
        // STOP has written the log since, so this UNDO is refused and the stored line keeps its
        // note.
        undo->trigger();
        QCOMPARE(app.widgets.status_label->text(), QString("❌ Nothing undone: Work changed since"));
        QVERIFY(fixture.read_log("Work").contains(" | Note: first\n"));
    }

    void a_note_survives_a_crash_into_the_recovered_line() {
        AppFixture fixture;
        fixture.write_log("Play.txt", PLAY);
        App& app = fixture.start();
        start_session(app, "Work");
        fixture.time.advance(60 * 1000);
        write_note(app, "first draft");
        // The restart comes without a STOP, so the autosave file is what the recovery has to work
        // from: its stop time, 60 seconds after the start, ends the line, and the note follows the
        // "Recovered session" mark.
        fixture.restart();
        press(message_window(fixture.app(), "recovery_window"), "save_session_button");
        QCOMPARE(fixture.read_log("Work"),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:08:09 | TIME: 00:01:00 | Recovered "
                            "session | Note: first draft\nTOTAL: 00:01:00\n"));
    }

    void the_compact_view_names_the_running_log_and_offers_the_note() {
        AppFixture fixture;
        App& app = fixture.start();
        enter_compact_view(app);
        // Time has to pass for the tooltip to be brought up to date: once here with no session,
        // where it stays empty, and again after the start.
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_window->toolTip(), QString());
        start_session(app, "Acme Corp");
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_window->toolTip(),
                 QString("Acme Corp: running since 05-03-25 14:07:09"));
        show_compact_menu(app, app.compact->compact_window->geometry().center());
        QMenu* menu = app.compact->compact_menu;
        QVERIFY(menu);
        QVERIFY(note_entry(menu)->isEnabled());
        QCOMPARE(note_entry(menu)->text(), QString("📝 NOTE…"));
        menu->close();
        exit_compact_view(app);
    }

    void a_row_shows_its_note_as_its_tooltip() {
        AppFixture fixture;
        fixture.write_log("Play.txt", PLAY);
        // Work's session is a day later than the one in Play, so it takes row 0 and the row with
        // the note is row 1.
        fixture.write_log("Work.txt",
                          "04-03-25 09:00:00 | 04-03-25 10:00:00 | TIME: 01:00:00\nTOTAL: x\n");
        App& app = fixture.start();
        QTreeWidget* tree = app.widgets.tree;
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        // Sends the tooltip event straight to the viewport instead of moving the mouse, then reads
        // the text Qt shows. An empty result means that no tooltip is visible.
        const auto tip_at = [tree](int row) {
            QToolTip::hideText();
            const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
            QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree->viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tip_at(0), QString());
        // The angle brackets come out escaped inside the rich text, so the user reads the tags as
        // typed instead of seeing bold text.
        QCOMPARE(tip_at(1), QString("<qt>📝 chess &lt;b&gt;club&lt;/b&gt;</qt>"));
    }
};

QTEST_MAIN(TestSessionNote)
#include "test_session_note.moc"
