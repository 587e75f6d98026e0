// Autosave and recovery when the disk fails. Runs under the LD_PRELOAD fault library.
#include "app_state.h"
#include "log_file.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/faults.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"
#include "support/recovery_samples.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The record must be on disk before start(), because the recovery window is already up when it
// returns. A test that needs an earlier log writes it first.
App& start_with_autosave_file(AppFixture& fixture) {
    QDir().mkpath(appdata_folder(fixture));
    write_bytes(autosave_path(fixture), PROJECT_AUTOSAVE);
    return fixture.start();
}

} // namespace

// A Faults object limits the failure to its braces; what follows runs on a working disk in the
// same application, which shows whether the failure left anything behind.
class TestAutosaveFaults : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(fault_library_loaded(), "the fault library is not preloaded"); }

    void a_failing_write_keeps_the_previous_complete_file_data() {
        QTest::addColumn<QByteArray>("rules");
        // A rule names a call, the first occurrence that fails and the error. The plus keeps later
        // ones failing too, so write:1+ leaves no room for a retry to get through.
        QTest::newRow("a full disk") << QByteArray("write:1+:ENOSPC");
        QTest::newRow("a flush to disk that fails") << QByteArray("fsync:1+:EIO");
        QTest::newRow("a refused rename") << QByteArray("rename:1+:EACCES");
        QTest::newRow("a file that cannot be created") << QByteArray("open:1+:EACCES");
    }
    void a_failing_write_keeps_the_previous_complete_file() {
        QFETCH(QByteArray, rules);
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Project");
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(60 * 1000);
        const QByteArray first = read_bytes(autosave_path(fixture));
        QCOMPARE(first, QByteArray("Project\n05-03-25 14:07:09\n05-03-25 14:08:09\n00:01:00\n"));
        {
            Faults failing(appdata_folder(fixture), rules);
            fixture.time.advance(60 * 1000);
            QVERIFY(fault_hits() > 0);
        }
        // Each rule stops the save before the new file replaces the old one, so just the 14:08:09
        // record is accepted.
        QCOMPARE(read_bytes(autosave_path(fixture)), first);
        QCOMPARE(QDir(appdata_folder(fixture)).entryList(QDir::Files),
                 QStringList({"autosave.txt", "config.txt"}));
        // Nothing is said, the session runs on, and the next tick writes the file whole.
        QVERIFY(app.session->running);
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));
        // Elapsed time counts from the start, the failed minute included: 14:07:09 plus three
        // minutes gives 14:10:09 and 00:03:00.
        fixture.time.advance(60 * 1000);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:09\n05-03-25 14:10:09\n00:03:00\n"));
    }

    void a_full_disk_at_the_append_keeps_everything_for_a_second_press() {
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        App& app = start_with_autosave_file(fixture);
        QDialog* window = message_window(app, "recovery_window");
        {
            Faults full(fixture.log_folder(), "write:1+:ENOSPC");
            press(window, "save_session_button");
            QVERIFY(fault_hits() > 0);
        }
        QCOMPARE(recovery_message(app),
                 QString("❌ Session not recovered: No space left on device"));
        QCOMPARE(fixture.read_log("Project"), EARLIER);
        // Nothing reached the log, so the autosave file has to survive as the session's only copy
        // on disk.
        QCOMPARE(read_bytes(autosave_path(fixture)), PROJECT_AUTOSAVE);
        QCOMPARE(message_window(app, "recovery_window"), window);
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);

        press(window, "save_session_button");
        // The expected text is EARLIER up to its TOTAL line, the recovered line, then the new
        // total of 00:30:00 + 01:05:00 = 01:35:00.
        QCOMPARE(fixture.read_log("Project"),
                 EARLIER.left(EARLIER.indexOf("TOTAL")) + RECOVERED_LINE + "TOTAL: 01:35:00\n");
        QVERIFY(!message_window(app, "recovery_window"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 2);
    }

    void a_failure_after_the_append_stores_the_session_once() {
        AppFixture fixture;
        // No log is written beforehand, so the save creates it and the total equals the one
        // session's 01:05:00.
        App& app = start_with_autosave_file(fixture);
        QDialog* window = message_window(app, "recovery_window");
        const QString stored = "⚠️ Session recovered to Project (Operation not permitted)";
        {
            // The line lands; making the log read-only afterwards is refused (the first change
            // of bits is the new file's own, before it takes the log's place).
            Faults refused(fixture.log_folder(), "chmod:2+:EPERM");
            press(window, "save_session_button");
            QVERIFY(fault_hits() > 0);
            QCOMPARE(recovery_message(app), stored);
            QCOMPARE(window->findChild<QLabel*>("recovery_failure_label")
                         ->palette()
                         .color(QPalette::WindowText),
                     QColor("#091580"));
            QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
            // The line is in the log by now, so the record is removed even though the save did not
            // finish; keeping it would offer the same session again at the next start.
            QVERIFY(!QFile::exists(autosave_path(fixture)));
            QCOMPARE(message_window(app, "recovery_window"), window);

            // The autosave file is gone, but the window knows its session is stored: a second
            // press says so again and appends nothing.
            press(window, "save_view_button");
            QCOMPARE(recovery_message(app), stored);
            QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
        }
        // Once the disk lets it, a press finishes the save.
        press(window, "save_session_button");
        QVERIFY(!message_window(app, "recovery_window"));
        QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
        // This is the step that was refused earlier, so a read-only log now shows that the press
        // caught up on it.
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    void a_failure_shows_whole_in_the_window_also_for_a_long_log_name() {
        AppFixture fixture;
        const QString name(75, QLatin1Char('W'));
        QDir().mkpath(appdata_folder(fixture));
        // Swaps the name only: the slice starts at the first newline and keeps it, so start, end
        // and elapsed time follow unchanged.
        write_bytes(autosave_path(fixture),
                    name.toUtf8() + PROJECT_AUTOSAVE.sliced(PROJECT_AUTOSAVE.indexOf('\n')));
        App& app = fixture.start();
        QDialog* window = message_window(app, "recovery_window");
        // Taken before the press and compared by position at the end, which holds as long as the
        // press neither creates nor removes child widgets.
        QList<QRect> before;
        for (const QWidget* shown : window->findChildren<QWidget*>())
            before << shown->geometry();
        {
            Faults refused(fixture.log_folder(), "chmod:2+:EPERM");
            press(window, "save_session_button");
        }
        const auto* said = window->findChild<QLabel*>("recovery_failure_label");
        // The ellipsis has to fall inside the name, so that both its ends and the whole reason
        // stay readable.
        QVERIFY2(said->text().startsWith("⚠️ Session recovered to WWW") &&
                     said->text().contains("…") &&
                     said->text().endsWith("WWW (Operation not permitted)"),
                 qPrintable(said->text()));
        // Below the buttons, inside the window, every line of it in its own height.
        QCOMPARE(window->size(), QSize(500, 240));
        // Mapped to window coordinates, because a widget's own position is relative to its parent,
        // which need not be the window.
        const QRect area(said->mapTo(window, QPoint(0, 0)), said->size());
        QVERIFY2(window->rect().contains(area), qPrintable(QString("%1 %2 %3 %4")
                                                               .arg(area.x())
                                                               .arg(area.y())
                                                               .arg(area.width())
                                                               .arg(area.height())));
        // heightForWidth gives the height the wrapped text needs at the label's width; needing
        // more than the label has would cut lines off.
        QVERIFY(said->heightForWidth(said->width()) <= said->height());
        QVERIFY(area.top() >=
                button_of(window, "dont_save_button")->mapTo(window, QPoint(0, 0)).y() +
                    button_of(window, "dont_save_button")->height());
        // Nothing else moved.
        const QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (int i = 0; i < widgets.size(); ++i) {
            if (widgets[i] != said)
                QCOMPARE(widgets[i]->geometry(), before[i]);
        }
    }
};

QTEST_MAIN(TestAutosaveFaults)
#include "test_autosave_faults.moc"
