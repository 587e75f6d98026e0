// The folders deleted while a session runs: STOP makes them again and stores the session.
#include "app/app_state.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using pellomar::test::AppFixture;

class TestSessionFolders : public QObject {
    Q_OBJECT

  private slots:
    void stop_makes_the_deleted_folders_again() {
        AppFixture fixture;
        App& app = fixture.start();
        // A log from before the session, there to be lost with the folder: the counts after STOP
        // must not include it.
        fixture.write_log("Old.txt", "01-01-25 10:00:00 | 01-01-25 10:00:07 | TIME: 00:00:07\n");
        AppFixture::type(app.category_entry, "Work");
        AppFixture::click(app.start_button);
        // The fixture's clock moves on by 61 seconds without waiting, from 14:07:09 to 14:08:10,
        // which gives the 00:01:01 expected below.
        fixture.time.advance(61 * 1000);
        QVERIFY(QDir(QDir(fixture.home()).filePath("Documents")).removeRecursively());
        QVERIFY(QDir(fixture.appdata()).removeRecursively());

        AppFixture::click(app.stop_button);
        QVERIFY(!app.running);
        QCOMPARE(app.status_label->text(), QString("Session saved: 00:01:01 to Work"));
        QCOMPARE(fixture.read_log("Work"),
                 "05-03-25 14:07:09 | 05-03-25 14:08:10 | TIME: 00:01:01\nTOTAL: 00:01:01\n");
        // One log and one session: the figures must match what is on disk after the deletion.
        // Counts carried over from before would still include Old.txt and show 2.
        QCOMPARE(app.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QCOMPARE(app.total_sessions_label->text(), QString("TOTAL SESSIONS: 1"));

        // And the next session goes on as usual.
        AppFixture::click(app.start_button);
        // The category is not typed again, so START must still find Work in the entry after the
        // recovery.
        fixture.time.advance(2000);
        AppFixture::click(app.stop_button);
        QCOMPARE(app.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));
    }
};

QTEST_MAIN(TestSessionFolders)
#include "test_session_folders.moc"
