// Odd log folders at the session's level: the folders deleted while a session runs (STOP makes
// them again and stores the session), a log that is a pipe (refused, never waited on).
#include "app_state.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/log_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <sys/stat.h>

using namespace pellomar;
using pellomar::test::AppFixture;
using pellomar::test::read_bytes;

namespace {
const QString NOT_FOUND =
    QStringLiteral("❌ Log file not found! Check the name or press START to create a new log");
} // namespace

class TestSessionFolders : public QObject {
    Q_OBJECT

  private slots:
    void stop_makes_the_deleted_folders_again() {
        AppFixture fixture;
        App& app = fixture.start();
        fixture.write_log("Old.txt", "01-01-25 10:00:00 | 01-01-25 10:00:07 | TIME: 00:00:07\n");
        AppFixture::type(app.widgets.category_entry, "Work");
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(30 * 1000);
        const bool removed = QDir(QDir(fixture.home()).filePath("Documents")).removeRecursively();
        // Windows keeps a folder that a change notification watches until the program lets go
        // of it at its next look, so the folder above cannot go at once.
        if (!removed && QSysInfo::productType() == QLatin1String("windows"))
            QSKIP("the watched log folder holds its parent until the next tick (Windows)");
        QVERIFY(removed);
        QVERIFY(QDir(fixture.appdata()).removeRecursively());

        // The autosave tick makes its folder again.
        const QString autosave = QDir(fixture.appdata()).filePath("Pellomar/autosave.txt");
        fixture.time.advance(31 * 1000);
        QCOMPARE(read_bytes(autosave), "Work\n05-03-25 14:07:09\n05-03-25 14:08:09\n00:01:00\n");

        AppFixture::click(app.widgets.stop_button);
        QVERIFY(!app.session->running);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:01:01 to Work"));
        QCOMPARE(fixture.read_log("Work"),
                 "05-03-25 14:07:09 | 05-03-25 14:08:10 | TIME: 00:01:01\nTOTAL: 00:01:01\n");
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 1"));
        QVERIFY(!QFile::exists(autosave));

        // And the next session goes on as usual.
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(2000);
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));
    }

    void a_log_that_is_a_pipe_is_refused_at_start_and_never_waited_on() {
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipes inside a folder");
#else
        AppFixture fixture;
        App& app = fixture.start();
        QVERIFY(QDir().mkpath(fixture.log_folder()));
        QCOMPARE(::mkfifo(QFile::encodeName(fixture.log_path("Pipe")).constData(), 0644), 0);
        AppFixture::type(app.widgets.category_entry, "Pipe");
        AppFixture::click(app.widgets.start_button);
        QVERIFY(!app.session->running);
        QCOMPARE(app.widgets.status_label->text(),
                 QString("❌ Session not started: Not a regular file"));
        AppFixture::click(app.widgets.search_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        AppFixture::click(app.widgets.log_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        QCOMPARE(fixture.desktop.opened_paths, QStringList{});
#endif
    }
};

QTEST_MAIN(TestSessionFolders)
#include "test_session_folders.moc"
