// What Windows does differently with files: CR LF line ends byte for byte, the read-only
// attribute as Windows reports it, APPDATA, a rename refused while another program holds the
// log open, device names, letter case in ".txt", the Documents known folder, a log folder past
// 260 characters, and a save cut short by TerminateProcess.
#include "app.h"
#include "app_state.h"
#include "autosave_file.h"
#include "file_identity.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "navigation.h"
#include "session_state.h"
#include "statistics.h"
#include "storage.h"
#include "support/app_fixture.h"
#include "support/log_fixture.h"
#include "support/message_windows.h"
#include "support/whole_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Kept word for word, since the tests compare the status label with the whole text.
const QString NOT_FOUND =
    QStringLiteral("❌ Log file not found! Check the name or press START to create a new log");
const QString RESERVED = QStringLiteral("❌ Reserved log name!");
const QByteArray LINE = "05-03-25 14:00:00 | 05-03-25 14:00:01 | TIME: 00:00:01";

// A file that cannot be opened gives a marker instead of an empty array, so a missing log never
// compares equal to an empty one and the failure message shows what happened.
QByteArray raw_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The wide Windows calls below get backslashes and UTF-16, while Qt paths use forward slashes.
std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Asks Windows directly instead of the program's own is_log_read_only, so the two can be checked
// against each other. INVALID_FILE_ATTRIBUTES has every bit set, the read-only one included, so
// without the first test a missing file would count as read-only.
bool has_read_only_attribute(const QString& path) {
    const DWORD attributes = ::GetFileAttributesW(native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Another program reading the log and sharing it for reading and writing, not for deletion:
// Windows then refuses to replace the file.
HANDLE hold_open_without_share_delete(const QString& path) {
    // OPEN_EXISTING means a missing log gives INVALID_HANDLE_VALUE and is not created, which the
    // callers check. The caller owns the handle and must close it before the log can be replaced.
    return ::CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Another program with the log open for itself alone, as an editor that locks what it edits.
HANDLE hold_open_without_share_read(const QString& path) {
    return ::CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs one session through the real buttons. The time is virtual, so ms becomes the stored
// duration without waiting: 2000 gives 00:00:02. The outcome of STOP is left to the caller,
// because one test expects the save to be refused.
void start_and_stop(AppFixture& fixture, App& app, const QString& name, qint64 ms) {
    app.widgets.category_entry->setText(name);
    AppFixture::click(app.widgets.start_button);
    QVERIFY(app.session->running);
    fixture.time.advance(ms);
    AppFixture::click(app.widgets.stop_button);
}

} // namespace

class TestWindowsFiles : public QObject {
    Q_OBJECT

  private slots:
    // Follows one file format through its three writers: the autosave, STOP and the recovery. The
    // bytes are compared raw, because reading in text mode would turn CR LF into LF and hide the
    // difference.
    void stop_autosave_and_recovery_write_cr_lf() {
        AppFixture fixture;
        App& app = fixture.start();
        app.widgets.category_entry->setText("Project");
        AppFixture::click(app.widgets.start_button);
        // Moving the clock on by a minute makes the autosave due while the session still runs:
        // 14:07:09 becomes 14:08:09, so the duration is 00:01:00.
        fixture.time.advance(60000);
        QCOMPARE(raw_bytes(app.storage.AUTOSAVE_FILE),
                 QByteArray("Project\r\n05-03-25 14:07:09\r\n05-03-25 14:08:09\r\n00:01:00\r\n"));
        // Five more seconds make 65 in all, so STOP must store 00:01:05 and not the last autosaved
        // minute.
        fixture.time.advance(5000);
        AppFixture::click(app.widgets.stop_button);
        QCOMPARE(raw_bytes(fixture.log_path("Project")),
                 QByteArray("05-03-25 14:07:09 | 05-03-25 14:08:14 | TIME: 00:01:05\r\n"
                            "TOTAL: 00:01:05\r\n"));

        // A log written elsewhere with LF ends is rewritten with CR LF by the recovery.
        fixture.write_log("Work.txt", "a | b | TIME: 00:00:05\nTOTAL: 00:00:05\n");
        // Stands for a session that was never stopped. It has to be on disk before restart(), as
        // the new App offers the recovery from it.
        write_autosave_file(app.storage.AUTOSAVE_FILE,
                            {"Work", "05-03-25 14:07:09", "05-03-25 15:12:09", "01:05:00"});
        App& next = fixture.restart();
        QDialog* window = message_window(next, "recovery_window");
        QVERIFY(window);
        press(window, "save_session_button");
        // The old TOTAL line is replaced, not kept: 5 seconds plus 01:05:00 gives 01:05:05, on one
        // line at the end.
        QCOMPARE(raw_bytes(fixture.log_path("Work")),
                 QByteArray("a | b | TIME: 00:00:05\r\n"
                            "05-03-25 14:07:09 | 05-03-25 15:12:09 | TIME: 01:05:00 | "
                            "Recovered session\r\n"
                            "TOTAL: 01:05:05\r\n"));
    }

    void the_read_only_attribute_is_set_after_each_write_and_cleared_for_the_next() {
        AppFixture fixture;
        App& app = fixture.start();
        start_and_stop(fixture, app, "Work", 2000);
        const QString log = fixture.log_path("Work");
        QVERIFY(has_read_only_attribute(log));
        // Windows refuses to replace a read-only file: the second STOP saves only because the
        // attribute goes first.
        start_and_stop(fixture, app, "Work", 3000);
        // The status names the length of this session alone, 3 seconds, not the log's total of 5.
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:00:03 to Work"));
        QVERIFY(has_read_only_attribute(log));
        // Two session lines and one TOTAL line. A second save that failed would leave two line
        // ends.
        QCOMPARE(raw_bytes(log).count("\r\n"), 3);

        // Both functions are also checked without a save around them, each time against the
        // attribute Windows itself reports.
        clear_log_read_only(log);
        QVERIFY(!has_read_only_attribute(log));
        QVERIFY(!is_log_read_only(log));
        set_log_read_only(log);
        QVERIFY(has_read_only_attribute(log));
        QVERIFY(is_log_read_only(log));
    }

    // The locations must follow APPDATA at the moment of the call. cleanPath on both sides evens
    // out the separators, since the variable is set with backslashes and the expected paths are
    // built with forward slashes.
    void appdata_holds_the_autosave_and_last_name_files() {
        QTemporaryDir appdata;
        const QByteArray saved = qgetenv("APPDATA");
        qputenv("APPDATA", QFile::encodeName(QDir::toNativeSeparators(appdata.path())));
        const auto locations = storage_locations_from_environment();
        // Restored before any check: a failing QVERIFY returns from the slot at once and would
        // leave the later tests with the temporary folder.
        qputenv("APPDATA", saved);
        QVERIFY(locations);
        QCOMPARE(QDir::cleanPath(locations->APPDATA_FOLDER),
                 QDir::cleanPath(appdata.filePath("Pellomar")));
        QCOMPARE(QDir::cleanPath(locations->AUTOSAVE_FILE),
                 QDir::cleanPath(appdata.filePath("Pellomar/autosave.txt")));
        QCOMPARE(QDir::cleanPath(locations->CONFIG_FILE),
                 QDir::cleanPath(appdata.filePath("Pellomar/config.txt")));
    }

    // Calls run() itself, with a virtual clock and a desktop that records error messages, so the
    // message can be read here and nobody has to close a box.
    void without_appdata_the_program_says_so_and_ends_non_zero() {
        const QByteArray saved = qgetenv("APPDATA");
        qunsetenv("APPDATA");
        VirtualTime time;
        RecordingDesktop desktop;
        const int code =
            run(Seams{time.clock(), time.scheduler(), desktop.desktop(), IdleSource{}});
        qputenv("APPDATA", saved);
        QVERIFY(code != 0);
        QCOMPARE(desktop.errors.size(), 1);
        QCOMPARE(desktop.errors[0].title, QString("Pellomar"));
        QVERIFY2(desktop.errors[0].text.contains("APPDATA"), qPrintable(desktop.errors[0].text));
    }

    // The save has to outlast a short lock. The 50 milliseconds are real time, unlike the
    // fixture's clock, so the retries in the save must span more real time than that for the test
    // to pass.
    void a_rename_refused_by_another_handle_succeeds_once_it_closes() {
        AppFixture fixture;
        App& app = fixture.start();
        start_and_stop(fixture, app, "Work", 2000);
        const QString log = fixture.log_path("Work");
        HANDLE reader = hold_open_without_share_delete(log);
        QVERIFY(reader != INVALID_HANDLE_VALUE);
        // Closed while the save is still retrying.
        std::thread closer([reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::CloseHandle(reader);
        });
        start_and_stop(fixture, app, "Work", 3000);
        // Joined before the checks: a failing one returns from the slot, and destroying a
        // std::thread that is still joinable ends the whole test program.
        closer.join();
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:00:03 to Work"));
        QVERIFY(!app.session->running);
        QCOMPARE(raw_bytes(log).count("\r\n"), 3);
        // Hidden files are listed too, so a temporary file left behind by a refused attempt would
        // show. Only the lock file is taken out of the comparison.
        QCOMPARE(test::without_lock_file(
                     fixture.log_folder(),
                     QDir(fixture.log_folder()).entryList(QDir::Files | QDir::Hidden)),
                 QStringList{"Work.txt"});
    }

    // The counterpart of the test above: the handle stays open for the whole STOP, so the retries
    // run out. The log must then be as it was, bytes and attribute, and the session must not be
    // lost.
    void a_rename_refused_throughout_fails_cleanly_and_the_session_runs_on() {
        AppFixture fixture;
        App& app = fixture.start();
        start_and_stop(fixture, app, "Work", 2000);
        const QString log = fixture.log_path("Work");
        const QByteArray before = raw_bytes(log);
        HANDLE reader = hold_open_without_share_delete(log);
        QVERIFY(reader != INVALID_HANDLE_VALUE);
        start_and_stop(fixture, app, "Work", 3000);
        // The text is taken while the log is still held, and the handle is closed before the first
        // comparison, so a failing check cannot leave the log locked.
        const QString status = app.widgets.status_label->text();
        ::CloseHandle(reader);
        QCOMPARE(status, QString("❌ Session not saved: Work.txt is open in another program"));
        QVERIFY(app.session->running);
        QCOMPARE(raw_bytes(log), before);
        // The attribute has to be cleared before a replace can be tried, so a failed save must
        // also put it back.
        QVERIFY(has_read_only_attribute(log));
        QCOMPARE(test::without_lock_file(
                     fixture.log_folder(),
                     QDir(fixture.log_folder()).entryList(QDir::Files | QDir::Hidden)),
                 QStringList{"Work.txt"});

        // Once the other program lets go, the same session is stored.
        fixture.time.advance(1000);
        // START is not pressed again: this stops the session that was refused, now 4 seconds long.
        // Three line ends mean the earlier session, this one and TOTAL; a line stored twice would
        // make four.
        AppFixture::click(app.widgets.stop_button);
        QVERIFY(!app.session->running);
        QCOMPARE(raw_bytes(log).count("\r\n"), 3);
    }

    // START reads the log's total first: a log held without sharing for reading is tried
    // again as a save's rename is, then refused with its name.
    void start_on_a_log_another_program_holds_data() {
        QTest::addColumn<bool>("let_go");
        QTest::newRow("let go while START tries again") << true;
        QTest::newRow("held throughout") << false;
    }
    void start_on_a_log_another_program_holds() {
        QFETCH(bool, let_go);
        AppFixture fixture;
        fixture.write_log("Work.txt", LINE + "\r\nTOTAL: 00:00:01\r\n");
        App& app = fixture.start();
        HANDLE holder = hold_open_without_share_read(fixture.log_path("Work"));
        QVERIFY(holder != INVALID_HANDLE_VALUE);
        std::thread closer([holder, let_go] {
            if (!let_go)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::CloseHandle(holder);
        });
        app.widgets.category_entry->setText("Work");
        AppFixture::click(app.widgets.start_button);
        closer.join();
        if (!let_go)
            ::CloseHandle(holder);
        QCOMPARE(app.session->running, let_go);
        QCOMPARE(app.widgets.status_label->text(),
                 let_go ? QString("Session started 05-03-25 14:07:09")
                        : QString("❌ Session not started: Work.txt is open in another program"));
    }

    // The same log typed in other letters: its sessions, the status line and the last-name
    // file all name it as its file does.
    void a_log_typed_in_other_letters_goes_by_its_file_s_spelling() {
        AppFixture fixture;
        fixture.write_log("GAMMA.txt", LINE + "\r\nTOTAL: 00:00:01\r\n");
        App& app = fixture.start();
        start_and_stop(fixture, app, "gamma", 2000);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:00:02 to GAMMA"));
        QCOMPARE(app.widgets.tree->topLevelItem(0)->text(0), QString("GAMMA"));
        QCOMPARE(app.widgets.tree->topLevelItem(1)->text(0), QString("GAMMA"));
        QCOMPARE(raw_bytes(app.storage.CONFIG_FILE), QByteArray("GAMMA"));
        QCOMPARE(folder_entries(fixture.log_folder()), QStringList({"GAMMA.txt"}));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:03"));
        // A new log keeps the letters it was typed in.
        start_and_stop(fixture, app, "delta", 1000);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:00:01 to delta"));
    }

    // Windows file names ignore letter case: a log named by hand with capitals in its
    // extension is the one STOP writes to, and every listing shows it under its own name.
    void a_log_with_capitals_in_its_extension_is_listed_counted_and_written() {
        AppFixture fixture;
        // Written before start(), so the counts and the table checked next come from the program's
        // first reading of the folder.
        fixture.write_log("Work.TXT", LINE + "\r\nTOTAL: 00:00:01\r\n");
        App& app = fixture.start();
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 1"));
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:01"));
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 1);
        QCOMPARE(app.widgets.tree->topLevelItem(0)->text(0), QString("Work"));

        start_and_stop(fixture, app, "Work", 2000);
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:00:02 to Work"));
        // One log file, written under its own name: no "work.txt" beside it.
        QCOMPARE(folder_entries(fixture.log_folder()), QStringList({"Work.TXT"}));
        QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
        QCOMPARE(app.widgets.total_sessions_label->text(), QString("TOTAL SESSIONS: 2"));
        // One second from the log written by hand and two from this session. A save into a
        // separate file would also have raised TOTAL LOGS to 2.
        QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:03"));
        // The table holds one row per session, so after the refresh the single log takes two rows.
        refresh_table(app);
        QCOMPARE(app.widgets.tree->topLevelItemCount(), 2);
    }

    // A log folder deeper than MAX_PATH's 260 characters, which a program that declares itself
    // long path aware must reach like any other: made by the first save, listed, totalled and
    // saved to again. Each component stays under the 255 bytes of the host's file system.
    void a_log_folder_past_260_characters_is_saved_to_listed_and_totalled() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QString folder = base.path();
        for (const char letter : {'a', 'b', 'c'})
            folder += QLatin1Char('/') + QString(100, QLatin1Char(letter));
        // Three components of 100 letters, each with its slash, add 303 characters to the base
        // path, so the limit is passed wherever the temporary folder lies.
        QVERIFY(folder.size() > 300);
        const QString log = log_file_path(folder, QStringLiteral("Work"));
        const QString line = QString::fromLatin1(LINE);

        // None of the three nested folders exists yet: the append has to make them as well as the
        // log.
        append_session_line(log, line);
        QVERIFY(QFileInfo(log).isFile());
        QCOMPARE(raw_bytes(log), LINE + "\r\nTOTAL: 00:00:01\r\n");
        // Taken between the two appends. The second one adds 56 bytes, the line and its CR LF, so
        // the size goes from 73 to 129 and the identity must differ.
        const std::optional<FileIdentity> identity = file_identity(log);
        QVERIFY(identity);
        QCOMPARE(identity->size, QFileInfo(log).size());

        append_session_line(log, line);
        QCOMPARE(QDir::cleanPath(list_log_files(folder).value(0)), QDir::cleanPath(log));
        QCOMPARE(list_log_files(folder).size(), 1);
        const std::optional<FileIdentity> changed = file_identity(log);
        QVERIFY(changed);
        QVERIFY(*changed != *identity);
        LogCache cache;
        // Totals are in seconds: two sessions of one second each. The same cache serves this call
        // and the two that follow.
        QCOMPARE(calculate_total(log, cache), 2);
        QCOMPARE(calculate_total_all_logs(folder, cache), 2);
        const LogCounts counts = count_logs_and_sessions(folder, cache);
        QCOMPARE(counts.total_logs, 1);
        QCOMPARE(counts.total_sessions, 2);
        QCOMPARE(raw_bytes(log), LINE + "\r\n" + LINE + "\r\nTOTAL: 00:00:02\r\n");
    }

    // The known folder, as Explorer shows it, whatever HOME or USERPROFILE say.
    void the_logs_live_in_the_known_documents_folder() {
        PWSTR known = nullptr;
        QVERIFY(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)));
        // Windows allocates the string and the caller frees it, so it is copied into a QString
        // first.
        const QString documents = QDir::fromNativeSeparators(QString::fromWCharArray(known));
        ::CoTaskMemFree(known);
        const auto locations = storage_locations_from_environment();
        QVERIFY(locations);
        // Compared in lower case, because letter case does not tell Windows paths apart.
        QCOMPARE(QDir::cleanPath(locations->LOG_FOLDER).toLower(),
                 QDir::cleanPath(documents + "/Pellomar/Pellomar_Logs").toLower());
    }

    // The rows vary what must not matter: letter case, an extension, a space before the dot, and
    // the digit, with 0 and superscript digits among them.
    void device_names_are_refused_and_never_opened_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"NUL", "CON", "COM1", "nul.txt", "Con .log", "LPT9", "COM0",
                                 "lpt0.log", "CONIN$", "conout$.txt", "COM\u00B9", "LPT\u00B3"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    // The three buttons share one status label, so each text is checked right after its click.
    // START calls the name reserved, while search and log answer as for a log that does not exist.
    // Afterwards nothing may have been opened or created, neither a log nor an autosave.
    void device_names_are_refused_and_never_opened() {
        QFETCH(QString, name);
        AppFixture fixture;
        App& app = fixture.start();
        app.widgets.category_entry->setText(name);
        AppFixture::click(app.widgets.start_button);
        QCOMPARE(app.widgets.status_label->text(), RESERVED);
        QVERIFY(!app.session->running);
        AppFixture::click(app.widgets.search_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        AppFixture::click(app.widgets.log_button);
        QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        QCOMPARE(fixture.desktop.opened_paths, QStringList{});
        QCOMPARE(QDir(fixture.log_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{});
        QVERIFY(!QFile::exists(app.storage.AUTOSAVE_FILE));
    }

    // A child appends in a loop and is ended with TerminateProcess (QProcess::kill) at random
    // moments: every time, the log reads as a whole log.
    void a_save_cut_short_by_terminate_process_leaves_a_whole_log() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        QRandomGenerator* random = QRandomGenerator::global();
        int interrupted = 0;
        int sessions = 0;
        QElapsedTimer budget;
        budget.start();
        // At most 40 kills, and no new round after 30 seconds, so a slow machine does fewer
        // rounds. The check on interrupted below sets the least that counts as a test.
        for (int kill = 0; kill < 40 && budget.elapsed() < 30000; ++kill) {
            QProcess child;
            child.start(QStringLiteral(SAVE_LOOP_DRIVER), {path});
            QVERIFY(child.waitForStarted());
            // Until the first save began, then a little more.
            QVERIFY(child.waitForReadyRead(10000));
            // A random wait of under 20 milliseconds, so that the kills fall at different points
            // of the append.
            QThread::usleep(random->bounded(0, 20000));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            // Tells a killed child from one that ended by itself: the driver returns 3 on a
            // LogStoreError, which would be a normal exit.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            const qsizetype started = child.readAllStandardOutput().size();
            if (started > 0)
                ++interrupted;

            // A missing log is fine only until one session has been seen. After that, a kill that
            // made the file vanish would have lost sessions.
            if (!QFile::exists(path)) {
                QCOMPARE(sessions, 0);
                continue;
            }
            QByteArray why;
            // A negative result means the log is not whole, and why then holds the reason for the
            // failure message.
            const int now = sessions_in_whole_log(raw_bytes(path), LINE, "\r\n", why);
            QVERIFY2(now >= 0, why.constData());
            // The count may grow or stay but not shrink: if 12 sessions were read after one kill,
            // the next must find at least 12.
            QVERIFY(now >= sessions);
            sessions = now;
        }
        QVERIFY2(interrupted >= 10, qPrintable(QString::number(interrupted)));
        // Leftovers of a cut save go with the next one.
        clear_log_read_only(path);
        append_session_line(path, QString::fromLatin1(LINE));
        QByteArray why;
        // Exactly one more than after the last kill: the new append neither drops earlier sessions
        // nor adds a line for the save that was cut.
        QCOMPARE(sessions_in_whole_log(raw_bytes(path), LINE, "\r\n", why), sessions + 1);
        QCOMPARE(test::without_lock_file(dir.path(),
                                         QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)),
                 QStringList{"Work.txt"});
    }
};

// The tests work with real widgets, so this main, which makes a QApplication, is needed. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindowsFiles)
#include "test_windows_files.moc"
