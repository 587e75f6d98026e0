// The folder's lock around every read-modify-write of a log: two savers lose no line, a held
// lock is waited for and then refused with the old log kept, and a lock file copied in from
// elsewhere blocks nothing.
#include "file_lock.h"
#include "log_file.h"
#include "log_folder_lock.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "session_edit.h"
#include "support/log_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace pellomar;
using pellomar::test::folder_entries;
using pellomar::test::read_bytes;
using pellomar::test::write_bytes;

namespace {

// The session lasts one second, so in the tests below the total in seconds counts the saves.
const QString LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 14:00:01 | TIME: 00:00:01");
// The total line with its line end is 16 bytes long; a test below cuts it off by that number, so
// the two must change together.
const QByteArray OLD = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\nTOTAL: 00:30:00\n";
const QString BUSY = QStringLiteral("Log folder busy: another Pellomar is saving to it");

// The lock as another Pellomar holds it: its own handle, outside this thread's count.
FileLock hold(const QString& folder) {
    // The lock lasts as long as the returned object, so a caller has to keep it in a variable for
    // the time the folder should be busy.
    FileLock lock;
    QString reason;
    // QVERIFY can't be used in a function that returns a value, and going on without the lock
    // would make the tests meaningless, so a failure ends the program.
    if (try_lock_file(log_folder_lock_file(folder), lock, reason) != LockAttempt::taken)
        qFatal("the lock could not be taken: %s", qPrintable(reason));
    return lock;
}

} // namespace

class TestLogFolderLock : public QObject {
    Q_OBJECT

  private slots:
    void two_savers_of_one_log_lose_no_line() {
        constexpr int SAVES = 150;
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        QProcess first, second;
        // Both processes save to the same file at once; the tag and a running number make each of
        // their lines unique.
        first.start(QStringLiteral(LOG_SAVER_DRIVER), {path, "A", QString::number(SAVES)});
        second.start(QStringLiteral(LOG_SAVER_DRIVER), {path, "B", QString::number(SAVES)});
        for (QProcess* saver : {&first, &second}) {
            QVERIFY(saver->waitForFinished(120000));
            // The exit code alone isn't enough, since a crashed process has no meaningful one;
            // both are checked before the log is read.
            QVERIFY2(saver->exitStatus() == QProcess::NormalExit && saver->exitCode() == 0,
                     saver->readAllStandardError().constData());
        }
        const QByteArray log = read_bytes(path);
        for (const char* tag : {"A", "B"}) {
            for (int i = 0; i < SAVES; ++i) {
                // The line end belongs to the pattern: without it "A 1" would also be found in "A
                // 10". A count of exactly one catches a lost line as well as a doubled one.
                const QByteArray line =
                    LINE.toUtf8() + " | " + tag + ' ' + QByteArray::number(i) + '\n';
                QVERIFY2(log.count(line) == 1, line.constData());
            }
        }
        // Two savers with 150 sessions of one second make 300 seconds, 00:05:00. A total worked
        // out from a stale log would be lower.
        QVERIFY(log.endsWith("\nTOTAL: 00:05:00\n"));
        QCOMPARE(folder_entries(dir.path()), QStringList{"Work.txt"});
    }

    // An edit and a delete are read-modify-writes of the whole log: under the folder's lock,
    // another Pellomar's STOPs meanwhile all stay, and every change is made once.
    void edits_and_deletes_racing_another_programs_stops_lose_nothing() {
        constexpr int SAVES = 150;
        constexpr int OWN = 40;
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        // arg() fills each place of a marker, so own_line(7, 30) gives "01-03-25 09:07:00 |
        // 01-03-25 09:07:30 | TIME: 00:00:30". The start minute is the line's identity, which
        // needs OWN to stay at 60 or below.
        const auto own_line = [](int i, int stop_second) {
            return QStringLiteral("01-03-25 09:%1:00 | 01-03-25 09:%1:%2 | TIME: 00:00:%2")
                .arg(i, 2, 10, QChar('0'))
                .arg(stop_second);
        };
        QByteArray log;
        for (int i = 0; i < OWN; ++i)
            log += own_line(i, 30).toUtf8() + '\n';
        write_bytes(path, log);
        QProcess other;
        other.start(QStringLiteral(LOG_SAVER_DRIVER), {path, "B", QString::number(SAVES)});
        // The other saver has to be running before the first edit, or the two would not race.
        QVERIFY(other.waitForStarted());
        for (int i = 0; i < OWN; ++i) {
            const QString start = QStringLiteral("01-03-25 09:%1:00").arg(i, 2, 10, QChar('0'));
            const TableEntry row{"Work", start,
                                 QStringLiteral("01-03-25 09:%1:30").arg(i, 2, 10, QChar('0')),
                                 "00:00:30"};
            std::optional<EditedSession> edited;
            // Even lines are lengthened from 30 to 50 seconds; odd ones keep the empty optional,
            // which asks for a delete.
            if (i % 2 == 0) {
                const QDateTime from =
                    QDateTime::fromString(start, "dd-MM-yy HH:mm:ss").addYears(100);
                edited = EditedSession{from, from.addSecs(50)};
            }
            RewriteOutcome outcome;
            // A busy refusal changes nothing, so the same call can be repeated without making its
            // change twice. If no attempt gets through, outcome keeps its default and the check on
            // found below has to catch it.
            for (int attempt = 0; attempt < 50; ++attempt) {
                try {
                    outcome = rewrite_log_lines(path, row, edited);
                    break;
                } catch (const LogStoreError& error) {
                    // Busy for longer than the lock's wait: the other saver holds it; again.
                    QVERIFY2(error.reason() == BUSY, qPrintable(error.reason()));
                }
            }
            // The row must still be in the log: a stale write by the other saver could have
            // dropped it.
            QVERIFY2(outcome.found, qPrintable(start));
        }
        QVERIFY(other.waitForFinished(120000));
        QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
                 other.readAllStandardError().constData());
        const QByteArray after = read_bytes(path);
        for (int i = 0; i < SAVES; ++i) {
            const QByteArray line = LINE.toUtf8() + " | B " + QByteArray::number(i) + '\n';
            QVERIFY2(after.count(line) == 1, line.constData());
        }
        for (int i = 0; i < OWN; ++i) {
            // No 30-second line may remain, as each was edited or deleted. The 50-second form
            // exists once for even numbers and not at all for odd ones; a deleted line coming back
            // would show here.
            QCOMPARE(after.count(own_line(i, 30).toUtf8()), 0);
            QCOMPARE(after.count(own_line(i, 50).toUtf8()), i % 2 == 0 ? 1 : 0);
        }
        QCOMPARE(folder_entries(dir.path()), QStringList{"Work.txt"});
    }

    void a_held_lock_is_waited_for_then_the_save_is_refused_and_the_log_kept() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        set_log_read_only(path);
        // Read after the catch below; the analyzer loses it across QFAIL's return.
        // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
        const QFileDevice::Permissions bits = QFile::permissions(path);
        // The holder lives to the end of the test, so the save can't get the lock however long it
        // waits.
        const FileLock other = hold(dir.path());
        try {
            append_session_line(path, LINE);
            QFAIL("the save went through a held lock");
        } catch (const LogStoreError& error) {
            QCOMPARE(error.reason(), BUSY);
        }
        // The refusal must come before anything is touched: the bytes are the same, and the
        // read-only state wasn't lifted and left so.
        QCOMPARE(read_bytes(path), OLD);
        QCOMPARE(QFile::permissions(path), bits);
    }

    void a_lock_let_go_during_the_wait_lets_the_save_through() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        FileLock other = hold(dir.path());
        // The thread uses the lock by reference, so it's joined before the lock goes out of scope.
        // The 200 ms must stay below the time a save waits.
        std::thread let_go([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            other.release();
        });
        append_session_line(path, LINE);
        let_go.join();
        // Cutting 16 bytes takes off the old total line; the new session follows, and 00:30:00
        // plus one second gives 00:30:01.
        QCOMPARE(read_bytes(path), OLD.chopped(16) + LINE.toUtf8() + "\nTOTAL: 00:30:01\n");
    }

    void a_lock_file_copied_in_from_elsewhere_blocks_nothing() {
        // As a synced folder brings it from a computer where Pellomar is saving right now.
        QTemporaryDir elsewhere, dir;
        // The lock belongs to the file in the other folder and is held throughout. Its copy is a
        // plain file that nobody has locked, so its presence alone must not count as busy.
        const FileLock other = hold(elsewhere.path());
        QVERIFY(
            QFile::copy(log_folder_lock_file(elsewhere.path()), log_folder_lock_file(dir.path())));
        const QString path = dir.filePath("Work.txt");
        append_session_line(path, LINE);
        QCOMPARE(read_bytes(path), LINE.toUtf8() + "\nTOTAL: 00:00:01\n");
        QCOMPARE(QFileInfo(log_folder_lock_file(dir.path())).size(), 0);
    }

    void a_lock_taken_again_in_one_thread_only_counts_and_keeps_others_out() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        with_log_folder_lock(dir.path(), [&] {
            // The append takes the folder's lock itself. If the thread's second taking were not
            // counted, it would wait for the lock its own caller holds and be refused.
            append_session_line(path, LINE);
            // Another thread is another saver.
            QString refused;
            std::thread other([&] {
                try {
                    const LogFolderLock lock(dir.path(), 50);
                } catch (const LogStoreError& error) {
                    refused = error.reason();
                }
            });
            // The join comes before refused is read, so the two threads don't use the string at
            // the same time.
            other.join();
            QCOMPARE(refused, BUSY);
        });
        // Let go whole: a fresh holder takes it at once.
        QString reason;
        FileLock lock;
        // The inner release must not free the lock early, and the outer one must free it fully; a
        // count left above zero would show here as a lock still held.
        QCOMPARE(try_lock_file(log_folder_lock_file(dir.path()), lock, reason), LockAttempt::taken);
        QCOMPARE(read_bytes(path), LINE.toUtf8() + "\nTOTAL: 00:00:01\n");
    }

    // Each save fails until it is gone, so the reason names the file and what to do, short
    // enough for the status line; nothing is made through a link, no open waits on a pipe.
    void something_else_in_the_lock_file_s_place_is_named_and_never_used_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << ".pellomar-lock in the log folder is a folder: remove it";
#ifndef Q_OS_WIN
        QTest::newRow("a pipe") << "pipe"
                                << ".pellomar-lock in the log folder is a pipe: remove it";
        QTest::newRow("a dangling link") << "dangling link"
                                         << ".pellomar-lock in the log folder is a link: remove it";
        QTest::newRow("a link to a file")
            << "link"
            << ".pellomar-lock in the log folder is a link: remove it";
#endif
    }
    void something_else_in_the_lock_file_s_place_is_named_and_never_used() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir elsewhere, dir;
        const QString lock = log_folder_lock_file(dir.path());
        // The target lies in another directory, so a file made through the link would appear there
        // and not in the log folder.
        const QString target = elsewhere.filePath("the-link-s-target");
        if (kind == "folder")
            QVERIFY(QDir().mkdir(lock));
#ifndef Q_OS_WIN
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        // The target is created for this kind alone; for "dangling link" it stays missing, and the
        // endsWith test below makes the link in both cases.
        if (kind == "link")
            write_bytes(target, "");
        if (kind.endsWith("link"))
            QVERIFY(QFile::link(target, lock));
#endif
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        try {
            append_session_line(path, LINE);
            QFAIL("saved without the folder's lock");
        } catch (const LogStoreError& error) {
            // The text is compared whole, so it must name the right kind of thing: a link is
            // reported as a link whether or not its target exists.
            QCOMPARE(error.reason(), reason);
        }
        QCOMPARE(read_bytes(path), OLD);
        // The target exists only where the test made it; with the dangling link, an open that
        // creates files would have made it.
        QCOMPARE(QFileInfo::exists(target), kind == "link");
        // The thing in the way is reported and left for the user: the folder must still be there
        // after the refused save.
        QCOMPARE(QFileInfo(lock).isDir(), kind == "folder");
    }
};

QTEST_GUILESS_MAIN(TestLogFolderLock)
#include "test_log_folder_lock.moc"
