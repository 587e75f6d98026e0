// The autosave tick and the recovery window: what a running session leaves in the autosave
// file, and what each choice at the next start makes of it.
#include "app_state.h"
#include "autosave.h"
#include "log_file.h"
#include "recovery_samples.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using namespace pellomar::test;

namespace {

void leave_autosave_file(const AppFixture& fixture, const QByteArray& bytes) {
    QDir().mkpath(fixture.appdata() + "/Pellomar");
    write_bytes(autosave_path(fixture), bytes);
}

void start_session(App& app, const QString& name) {
    AppFixture::type(app.widgets.category_entry, name);
    AppFixture::click(app.widgets.start_button);
    QVERIFY(app.session.running);
}

QStringList first_row(const App& app) {
    const std::vector<TableEntry> entries = table_entries(app.widgets.tree);
    if (entries.empty())
        return {};
    const TableEntry& top = entries.front();
    return {top.log_name, top.start, top.stop, top.duration};
}

// Everything a failed save must leave alone: the whole home and its bytes.
QMap<QString, QByteArray> files_under(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, read_bytes(path));
    }
    return files;
}

} // namespace

class TestAutosave : public QObject {
    Q_OBJECT

  private slots:
    void a_session_between_two_ticks_leaves_no_file() {
        AppFixture fixture;
        App& app = fixture.start();
        fixture.time.advance(1000);
        start_session(app, "Project");
        fixture.time.advance(30 * 1000);
        AppFixture::click(app.widgets.stop_button);
        fixture.time.advance(5 * 60 * 1000);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
    }

    void each_tick_rewrites_the_four_lines() {
        AppFixture fixture;
        App& app = fixture.start();
        // The rhythm is the program's, not the session's: START half-way to the first tick.
        fixture.time.advance(30 * 1000);
        start_session(app, "Project");
        fixture.time.advance(30 * 1000 - 1);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        fixture.time.advance(1);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:39\n05-03-25 14:08:09\n00:00:30\n"));
        fixture.time.advance(64 * 60 * 1000);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:39\n05-03-25 15:12:09\n01:04:30\n"));

        AppFixture::click(app.widgets.stop_button);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        fixture.time.advance(60 * 1000);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
    }

    void a_day_long_session_is_written_with_its_day_part() {
        AppFixture fixture;
        App& app = fixture.start();
        start_session(app, "Project");
        // A day and two hours of running, less the last minute, pass while nothing ticks.
        fixture.time.set_clock(default_start().addSecs(26 * 3600 - 60));
        fixture.time.advance(60 * 1000);
        QCOMPARE(read_bytes(autosave_path(fixture)),
                 QByteArray("Project\n05-03-25 14:07:09\n06-03-25 16:07:09\n1d 02:00:00\n"));

        // Recovered, it counts in the log's total and in the total of all logs.
        fixture.restart();
        press(message_window(fixture.app(), "recovery_window"), "save_session_button");
        QCOMPARE(fixture.app().widgets.total_label->text(), QString("TOTAL: 1d 02:00:00"));
        QCOMPARE(fixture.restart().widgets.total_label->text(), QString("TOTAL: 1d 02:00:00"));
    }

    void a_start_without_an_autosave_file_opens_no_window() {
        AppFixture fixture;
        App& app = fixture.start();
        QVERIFY(app.widgets.window->findChildren<QDialog*>().isEmpty());
    }

    void save_session_appends_the_recovered_session_data() {
        QTest::addColumn<QByteArray>("autosave");
        QTest::newRow("as the tick wrote it before the crash") << QByteArray();
        QTest::newRow("with CR LF line ends") << QByteArray(PROJECT_AUTOSAVE).replace("\n", "\r\n");
        QTest::newRow("with a fifth line") << PROJECT_AUTOSAVE + "05-03-25 16:00:00\n";
    }
    void save_session_appends_the_recovered_session() {
        QFETCH(QByteArray, autosave);
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        fixture.write_log("Other.txt", "02-03-25 10:00:00 | 02-03-25 10:00:05 | TIME: 00:00:05\n"
                                       "TOTAL: 00:00:05\n");
        set_log_read_only(fixture.log_path("Project"));
        if (autosave.isEmpty()) {
            App& first = fixture.start();
            start_session(first, "Project");
            fixture.time.advance(65 * 60 * 1000 + 30 * 1000);
            QCOMPARE(read_bytes(autosave_path(fixture)), PROJECT_AUTOSAVE);
            fixture.restart();
        } else {
            leave_autosave_file(fixture, autosave);
            fixture.start();
        }
        App& app = fixture.app();
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));

        press(window, "save_session_button");
        QCOMPARE(fixture.read_log("Project"),
                 EARLIER.left(EARLIER.indexOf("TOTAL")) + RECOVERED_LINE + "TOTAL: 01:35:00\n");
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:35:00"));
        QCOMPARE(first_row(app),
                 QStringList({"Project", "05-03-25 14:07:09", "05-03-25 15:12:09", "01:05:00"}));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 3);
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 3"));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 2"));
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
        QVERIFY(app.widgets.window->findChildren<QDialog*>().isEmpty());
        // Nothing else changes.
        QVERIFY(!app.session.running);
        QCOMPARE(app.widgets.category_entry->text(), QString());
        QCOMPARE(app.session.current_category, QString());
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
        QVERIFY(fixture.desktop.opened_paths.isEmpty());
    }

    void save_and_view_creates_a_new_log_and_opens_it_before_it_is_read_only() {
        AppFixture fixture;
        fixture.write_log("Other.txt", EARLIER);
        leave_autosave_file(fixture, "Fresh\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n");
        App& app = fixture.start();
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QStringList opened;
        bool writable_when_opened = false;
        app.seams.desktop.open_path = [&](const QString& path) {
            opened << path;
            writable_when_opened = !is_log_read_only(path);
            return true;
        };

        press(message_window(app, "recovery_window"), "save_view_button");
        QCOMPARE(fixture.read_log("Fresh"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
        QVERIFY(is_log_read_only(fixture.log_path("Fresh")));
        QCOMPARE(opened, QStringList{fixture.log_path("Fresh")});
        QVERIFY(writable_when_opened);
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 2"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 01:05:00"));
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
    }

    void a_log_that_does_not_open_still_completes_the_save() {
        AppFixture fixture;
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        fixture.desktop.open_succeeds = false;
        App& app = fixture.start();
        press(message_window(app, "recovery_window"), "save_view_button");
        QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        QVERIFY(!message_window(app, "recovery_window"));
        QCOMPARE(fixture.desktop.opened_paths, QStringList{fixture.log_path("Project")});
        QCOMPARE(app.widgets.status_label->text(),
                 QString("Enter Log name and press START to begin"));
    }

    void dont_save_drops_the_session() {
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        App& app = fixture.start();
        press(message_window(app, "recovery_window"), "dont_save_button");
        QCOMPARE(fixture.read_log("Project"), EARLIER);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
        QVERIFY(fixture.restart().widgets.window->findChildren<QDialog*>().isEmpty());
    }

    void an_unusable_autosave_file_writes_nothing_data() {
        QTest::addColumn<QByteArray>("autosave");
        const QByteArray tail = "\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n";
        QTest::newRow("three lines")
            << QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n");
        QTest::newRow("an empty file") << QByteArray();
        QTest::newRow("not UTF-8") << "Proj\xFF" + tail;
        QTest::newRow("a climb out of the log folder") << "../x" + tail;
        QTest::newRow("a climb to the home folder") << "../../../x" + tail;
        QTest::newRow("a drive path") << "C:\\x" + tail;
        QTest::newRow("a name of blanks") << "  " + tail;
    }
    void an_unusable_autosave_file_writes_nothing() {
        QFETCH(QByteArray, autosave);
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER);
        leave_autosave_file(fixture, autosave);
        App& app = fixture.start();
        const auto before = files_under(fixture.home());
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);

        for (const char* button : {"save_session_button", "save_view_button"}) {
            press(window, button);
            QCOMPARE(message_window(app, "recovery_window"), window);
            QCOMPARE(files_under(fixture.home()), before);
            QCOMPARE(read_bytes(autosave_path(fixture)), autosave);
            QVERIFY2(app.widgets.status_label->text().startsWith(
                         "❌ Session not recovered: Autosave file "),
                     qPrintable(app.widgets.status_label->text()));
            QCOMPARE(app.widgets.status_label->palette().color(QPalette::WindowText),
                     QColor("#BA0606"));
        }
        QVERIFY(fixture.desktop.opened_paths.isEmpty());
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);

        press(window, "dont_save_button");
        QVERIFY(!message_window(app, "recovery_window"));
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QCOMPARE(fixture.read_log("Project"), EARLIER);
    }

    void a_session_already_in_its_log_is_not_appended_again() {
        // As a save that failed after its append leaves it: the line is there, the autosave
        // file too.
        AppFixture fixture;
        fixture.write_log("Project.txt", EARLIER.left(EARLIER.indexOf("TOTAL")) + RECOVERED_LINE +
                                             "TOTAL: 01:35:00\n");
        const QByteArray stored = fixture.read_log("Project");
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        App& app = fixture.start();
        press(message_window(app, "recovery_window"), "save_session_button");
        QCOMPARE(fixture.read_log("Project"), stored);
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 2);
        QVERIFY(!QFile::exists(autosave_path(fixture)));
        QVERIFY(!message_window(app, "recovery_window"));
    }

    void the_window_left_open_is_offered_again_at_the_next_start() {
        AppFixture fixture;
        leave_autosave_file(fixture, PROJECT_AUTOSAVE);
        QVERIFY(message_window(fixture.start(), "recovery_window"));
        fixture.time.advance(5 * 60 * 1000);
        App& next = fixture.restart();
        QVERIFY(message_window(next, "recovery_window"));
        QCOMPARE(read_bytes(autosave_path(fixture)), PROJECT_AUTOSAVE);
        press(message_window(next, "recovery_window"), "save_session_button");
        QCOMPARE(fixture.read_log("Project"), RECOVERED_LINE + "TOTAL: 01:05:00\n");
    }
};

QTEST_MAIN(TestAutosave)
#include "test_autosave.moc"
