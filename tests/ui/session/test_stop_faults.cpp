// STOP when the disk fails: before the session line is stored, and after. Runs under the
// LD_PRELOAD fault library, which fails chosen calls on paths under one folder.
#include "app_state.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/faults.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {} // namespace

class TestStopFaults : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(fault_library_loaded(), "the fault library is not preloaded"); }

    void a_full_disk_keeps_the_session_alive() {
        AppFixture fixture;
        App& app = fixture.start();
        fixture.write_log("Project.txt", "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                                         "TOTAL: 00:30:00\n");
        const QByteArray before = fixture.read_log("Project");
        press_start(fixture.app(), "Project");
        fixture.time.advance(10 * 1000);
        {
            Faults full(fixture.log_folder(), "write:1+:ENOSPC");
            AppFixture::click(app.widgets.stop_button);
        }
        QCOMPARE(app.widgets.status_label->text(),
                 QString("❌ Session not saved: No space left on device"));
        QCOMPARE(app.widgets.status_label->palette().color(QPalette::WindowText),
                 QColor("#BA0606"));
        QCOMPARE(fixture.read_log("Project"), before);
        QVERIFY(app.session->running);
        QVERIFY(app.session->start_time);
        QVERIFY(!app.widgets.start_button->isEnabled());
        QVERIFY(!app.widgets.category_entry->isEnabled());
        QVERIFY(!app.widgets.search_button->isEnabled());
        QCOMPARE(app.widgets.stop_button->palette().color(QPalette::Button), QColor("red"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 0);

        // The timer runs on; the message gives way to the running state.
        fixture.time.advance(5000);
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:15"));
        QCOMPARE(app.widgets.status_label->text(), QString("Session started 05-03-25 14:07:09"));

        // With room on the disk again, STOP stores the session with the later stop time.
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Project"),
                 QByteArray("01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                            "05-03-25 14:07:09 | 05-03-25 14:07:24 | TIME: 00:00:15\n"
                            "TOTAL: 00:30:15\n"));
        QVERIFY(!app.session->running);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:00:15 to Project"));
    }

    void a_failure_after_the_write_stores_the_session_once() {
        AppFixture fixture;
        App& app = fixture.start();
        press_start(fixture.app(), "Project");
        fixture.time.advance(2000);
        {
            // The session line lands; making the file read-only afterwards is refused (the first
            // change of bits is the new file's own, before it takes the log's place).
            Faults refused(fixture.log_folder(), "chmod:2+:EPERM");
            AppFixture::click(app.widgets.stop_button);
        }
        QVERIFY(!app.session->running);
        QVERIFY(!app.session->start_time);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("⚠️ Session saved: 00:00:02 to Project (Operation not permitted)"));
        // Every other step was still done.
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:02"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 1"));
        QVERIFY(app.widgets.start_button->isEnabled());
        QVERIFY(app.widgets.category_entry->isEnabled());
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:00"));
        QCOMPARE(app.widgets.start_button->palette().color(QPalette::Button), QColor("#40DC35"));

        // A second STOP finds no session: the line is stored once.
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(fixture.read_log("Project"),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:07:11 | TIME: 00:00:02\n"
                            "TOTAL: 00:00:02\n"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
    }
};

QTEST_MAIN(TestStopFaults)
#include "test_stop_faults.moc"
