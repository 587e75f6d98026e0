// The log store under a failing disk: whatever call of the append fails, the old bytes stay
// exactly as they were and the failure comes back with the system's reason; a log that cannot
// be read is passed over by the scans of all logs. Runs under the LD_PRELOAD fault library.
#include "atomic_save.h"
#include "autosave_file.h"
#include "block_reader.h"
#include "change_watch.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "report.h"
#include "statistics.h"
#include "support/fault_matrix.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace pellomar;
using namespace pellomar::test;
using pellomar::test::read_bytes;
using pellomar::test::write_bytes;

namespace {

// One hour, so that the totals are easy to follow: 00:30:00 in OLD becomes 01:30:00 in STORED. The
// constants depend on their order here, since STORED is built from LINE when the program starts.
const QString LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 15:00:00 | TIME: 01:00:00");
// The indented line belongs to no session. An append keeps it but trims its blanks, as STORED
// shows, so even a rewrite that lost nothing differs from OLD in more than the new session.
const QByteArray OLD = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                       "  kept by hand\n"
                       "TOTAL: 00:30:00\n";
// Stands in comparisons for a log that does not exist, so that "no file" and "an empty file" stay
// different results.
const QByteArray MISSING = "<missing>";
const QByteArray STORED = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                          "kept by hand\n" +
                          LINE.toUtf8() + "\nTOTAL: 01:30:00\n";

} // namespace

class TestLogStoreFaults : public QObject {
    Q_OBJECT

    // How often the write as STOP makes it (the append, then read-only) calls each function,
    // for an existing read-only log and for a log written for the first time.
    Calls calls_of_the_write[2];
    // The four counters sort the outcomes of the fault matrix, one per row that passes its checks
    // up to there. They are only reported at the end and decide nothing.
    int refused = 0;
    int absorbed = 0;
    int refused_read_only = 0;
    int not_synced = 0;

    // The log before the write: OLD and read-only, or no file at all.
    static QByteArray prepare(const QString& path, bool existing) {
        if (!existing)
            return MISSING;
        write_bytes(path, OLD);
        // Made read-only after the bytes are in, which is the state a finished write leaves
        // behind.
        set_log_read_only(path);
        return OLD;
    }

  private slots:
    // Runs once before the other slots. It has to come first, because the rows of the fault matrix
    // are made from the calls counted here; if a check fails, QtTest runs none of the tests.
    void initTestCase() {
        // A negative number of hits means that the library is not loaded. Without it no call would
        // fail and the fault tests would have nothing to show.
        QVERIFY2(fault_hits() >= 0, "the fault library is not preloaded");
        for (const bool existing : {true, false}) {
            QTemporaryDir dir;
            const QString path = dir.filePath("Work.txt");
            prepare(path, existing);
            // The bool is the index: 1 holds the counts for an existing log, 0 those for a new
            // one. The block makes the same two calls as the matrix test, and must go on doing so,
            // or the rules would aim at the wrong calls.
            calls_of_the_write[existing] = count_calls(dir.path(), [&] {
                append_session_line(path, LINE);
                set_log_read_only(path);
            });
            // Every step the matrix is about must be reached, or the matrix proves nothing.
            for (const char* call : {"open", "write", "fsync", "chmod"})
                QVERIFY2(calls_of_the_write[existing][call] > 0, call);
            // Kept in a variable because the message below points into its bytes.
            const QByteArray missing =
                missing_step(calls_of_the_write[existing], save_steps("Work.txt"));
            QVERIFY2(missing.isEmpty(), missing.constData());
        }
        // A rename is demanded only where an old log gets replaced; for a new log its absence is
        // accepted.
        QVERIFY(calls_of_the_write[true]["rename"] > 0);
    }

    void cleanupTestCase() {
        qInfo("fault matrix: %d refused with the old bytes intact, %d refused at read-only after "
              "storing, %d stored with the folder not synced, %d absorbed by a later step",
              refused, refused_read_only, not_synced, absorbed);
    }

    void every_failing_call_of_the_write_leaves_the_old_bytes_or_the_whole_new_ones_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("existing");
        for (const bool existing : {true, false}) {
            add_matrix_rows(calls_of_the_write[existing], existing ? "old log, " : "new log, ",
                            [existing](QTestData& row) { row << existing; });
        }
    }
    void every_failing_call_of_the_write_leaves_the_old_bytes_or_the_whole_new_ones() {
        QFETCH(QByteArray, rule);
        QFETCH(int, error);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        const QByteArray before = prepare(path, existing);
        const QByteArray after = existing ? STORED : LINE.toUtf8() + "\nTOTAL: 01:00:00\n";
        bool appended = false;
        QString reason;
        {
            Faults faults(dir.path(), rule);
            try {
                try {
                    append_session_line(path, LINE);
                } catch (const FolderNotSyncedError& e) {
                    // Renamed into place: stored, only not yet sure to outlast a power cut.
                    reason = e.reason();
                }
                appended = true;
                set_log_read_only(path);
            } catch (const LogStoreError& e) {
                reason = e.reason();
            }
            QCOMPARE(fault_hits(), 1L);
        }
        // A failed sync of the folder, and only that, leaves the log stored but not yet safe.
        QCOMPARE(appended && reason.startsWith("Folder not synced: "),
                 fails_folder_sync(calls_of_the_write[existing], rule));
        if (appended && reason.startsWith("Folder not synced: ")) {
            ++not_synced;
            QCOMPARE(reason, "Folder not synced: " + reason_of(error));
            QCOMPARE(read_bytes(path), after);
        } else if (!appended) {
            ++refused;
            QCOMPARE(reason, reason_of(error));
            QCOMPARE(QFile::exists(path) ? read_bytes(path) : MISSING, before);
            QCOMPARE(is_log_read_only(path), existing);
        } else {
            reason.isEmpty() ? ++absorbed : ++refused_read_only;
            if (!reason.isEmpty())
                QCOMPARE(reason, reason_of(error));
            QCOMPARE(read_bytes(path), after);
        }
        const QStringList entries = folder_entries(dir.path());
        QCOMPARE(fails_removal_of_replaced(calls_of_the_write[existing], rule)
                     ? without_one_temporary(entries)
                     : entries,
                 appended || existing ? QStringList{"Work.txt"} : QStringList{});

        // The caller's next attempt: the append again only if it was refused.
        if (!appended)
            append_session_line(path, LINE);
        set_log_read_only(path);
        QCOMPARE(read_bytes(path), after);
        QVERIFY(is_log_read_only(path));
    }

    // Unlike the matrix, these rows name the steps by hand: the first open reads the old log and
    // the second makes the temporary file. The reasons are written out as full text, not derived
    // from the error number.
    void a_failure_anywhere_leaves_the_old_bytes_data() {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a log that cannot be read is not replaced")
            << QByteArray("open:1:EIO") << "Input/output error";
        QTest::newRow("a temporary file that cannot be made changes nothing")
            << QByteArray("open:2:EROFS") << "Read-only file system";
        QTest::newRow("a write that finds the disk full changes nothing")
            << QByteArray("write:1:ENOSPC") << "No space left on device";
        QTest::newRow("a flush to disk that fails changes nothing")
            << QByteArray("fsync:1:EIO") << "Input/output error";
        QTest::newRow("a refused rename changes nothing")
            << QByteArray("rename:1+:EACCES") << "Permission denied";
        QTest::newRow("a temporary file that cannot take the log's bits changes nothing")
            << QByteArray("chmod:1:EPERM") << "Operation not permitted";
    }
    void a_failure_anywhere_leaves_the_old_bytes() {
        QFETCH(QByteArray, rules);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        // The log is read-only, so the check of the permissions further down can notice a failed
        // append that left it writable.
        set_log_read_only(path);
        // Read below, after the catch that the analyzer does not follow.
        // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
        const QFileDevice::Permissions bits = QFile::permissions(path);
        {
            Faults faults(dir.path(), rules);
            try {
                append_session_line(path, LINE);
                QFAIL("the append reported success");
            } catch (const LogStoreError& error) {
                QCOMPARE(error.reason(), reason);
            }
            // For "rename:1+" every rename would fail, so a single hit also shows that a refused
            // rename is not tried again.
            QCOMPARE(fault_hits(), 1L);
        }
        // Bytes, permissions and folder are checked apart: a save could keep the content and still
        // lose the read-only state or leave its temporary file.
        QCOMPARE(read_bytes(path), OLD);
        QCOMPARE(QFile::permissions(path), bits);
        QCOMPARE(folder_entries(dir.path()), QStringList{"Work.txt"});

        // Once the disk is well again the same append completes.
        append_session_line(path, LINE);
        QCOMPARE(read_bytes(path), "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                                   "kept by hand\n" +
                                       LINE.toUtf8() + "\nTOTAL: 01:30:00\n");
    }

    void a_streamed_save_that_fails_midway_leaves_the_old_file_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("reason");
        // The only row without a disk fault: the writer itself gives up, and its own exception has
        // to reach the caller with its reason unchanged.
        QTest::newRow("the writer throws") << QByteArray() << true << "gave up";
        QTest::newRow("a write finds the disk full")
            << QByteArray("write:3:ENOSPC") << false << "No space left on device";
        QTest::newRow("a write fails")
            << QByteArray("write:2:EIO") << false << "Input/output error";
        QTest::newRow("the last flush fails")
            << QByteArray("fsync:1:EIO") << false << "Input/output error";
    }
    void a_streamed_save_that_fails_midway_leaves_the_old_file() {
        QFETCH(QByteArray, rule);
        QFETCH(bool, throws);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("Export.csv");
        write_bytes(path, OLD);
        // Far more than the file's write buffer, so the device writes while pieces still come;
        // the writer ignores every result, as a careless one would.
        const QByteArray piece(1000, 'x');
        const auto writer = [&](QIODevice& device) {
            for (int i = 0; i < 200; ++i) {
                // Thrown after 100 pieces, that is 100,000 bytes, so part of the new content has
                // already been handed over when the save has to be dropped.
                if (throws && i == 100)
                    throw LogStoreError(QStringLiteral("gave up"));
                device.write(piece);
            }
        };
        {
            // An empty rule is replaced by one for call number 0, which matches no call; the check
            // for 0 hits below confirms that.
            Faults faults(dir.path(), rule.isEmpty() ? QByteArray("open:0:EIO") : rule);
            try {
                save_file_atomically_with(path, writer);
                QFAIL("the save reported success");
            } catch (const LogStoreError& error) {
                // The writer ignores the results of write(), so the save itself must remember the
                // failure and throw with the reason of the call that failed.
                QCOMPARE(error.reason(), reason);
            }
            QCOMPARE(fault_hits(), rule.isEmpty() ? 0L : 1L);
        }
        QCOMPARE(read_bytes(path), OLD);
        QCOMPARE(folder_entries(dir.path()), QStringList{"Export.csv"});

        // Unhindered, every piece lands, in order.
        save_file_atomically_with(path, [&](QIODevice& device) {
            for (int i = 0; i < 200; ++i)
                device.write(piece);
        });
        // 200 pieces of 1000 bytes make 200,000. Comparing all of them catches a piece lost where
        // the buffer is emptied.
        QCOMPARE(read_bytes(path), piece.repeated(200));
        QCOMPARE(folder_entries(dir.path()), QStringList{"Export.csv"});
    }

    // The rule fails only the first system write; a later one would succeed. The device must
    // therefore refuse further data itself, or the file would continue after a gap.
    void a_device_that_failed_takes_no_more_writes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Export.csv");
        write_bytes(path, OLD);
        qint64 after_failure = 0;
        {
            Faults faults(dir.path(), "write:1:ENOSPC");
            QVERIFY_THROWS_EXCEPTION(LogStoreError,
                                     save_file_atomically_with(path, [&](QIODevice& device) {
                                         // Ends only when write() stops reporting progress, so the
                                         // device has to show the failure to the writer while it
                                         // is still writing. Otherwise this loop would not end.
                                         while (device.write(QByteArray(20000, 'y')) > 0) {
                                         }
                                         after_failure = device.write("z");
                                     }));
        }
        // The start value 0 differs from the expected -1, so a writer that never got as far as the
        // last write is noticed too.
        QCOMPARE(after_failure, -1);
        QCOMPARE(read_bytes(path), OLD);
        QCOMPARE(folder_entries(dir.path()), QStringList{"Export.csv"});
    }

    void a_new_log_that_cannot_be_written_is_not_created() {
        QTemporaryDir dir;
        const QString path = dir.filePath("New.txt");
        {
            Faults faults(dir.path(), "write:1:ENOSPC");
            QVERIFY_THROWS_EXCEPTION(LogStoreError, append_session_line(path, LINE));
        }
        // Neither an empty New.txt nor a temporary file may remain; an empty log would look like
        // one without sessions.
        QCOMPARE(folder_entries(dir.path()), QStringList{});
    }

    // Rewriting the total replaces the whole log, not just its last line, so it needs the same
    // protection as an append.
    void a_failed_rewrite_of_the_total_leaves_the_old_bytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        {
            Faults faults(dir.path(), "fsync:1:EIO");
            QVERIFY_THROWS_EXCEPTION(LogStoreError, write_total_to_file(path));
        }
        QCOMPARE(read_bytes(path), OLD);
    }

    void a_log_that_cannot_be_read_is_passed_over_by_all_logs_but_not_by_its_own_readers() {
        QTemporaryDir dir;
        write_bytes(dir.filePath("good.txt"), "a | 01-01-25 10:00:00 | TIME: 00:00:05\n");
        const QString bad = dir.filePath("bad.txt");
        write_bytes(bad, "b | 02-01-25 10:00:00 | TIME: 00:00:07\n");
        Faults faults(bad, "open:1+:EACCES");
        QCOMPARE(fresh_total_all_logs(dir.path()), qint64(5));
        QCOMPARE(fresh_counts(dir.path()).total_sessions, qint64(1));
        // Every reading of the folder names what it passed over, and why.
        const std::vector<UnreadLog> unread{{"bad", "Permission denied"}};
        QVERIFY(fresh_counts(dir.path()).unread == unread);
        LogCache cache;
        QVERIFY(read_log_folder(dir.path(), cache).counts.unread == unread);
        QCOMPARE(load_all_log_entries(dir.path()).size(), std::size_t(1));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, fresh_total(bad));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, load_table_entries(dir.path(), "bad"));
        QVERIFY(fault_hits() >= 5);
    }

    // Enough logs to be read on several threads: the figures, the table and the logs passed
    // over are those of the plain reading, log by log in the folder's order.
    void many_logs_read_at_once_read_as_one_after_another() {
        QTemporaryDir dir;
        for (int log = 0; log < 40; ++log) {
            QByteArray text;
            for (int line = 0; line < 30; ++line) {
                const QDateTime start(QDate(2025, 1 + (log * 7 + line) % 12, 1 + line % 28),
                                      QTime(line % 24, log % 60, (log * line) % 60));
                const int seconds = 60 + (log * 31 + line * 17) % 5000;
                text += start.toString("dd-MM-yy HH:mm:ss").toUtf8() + " | " +
                        start.addSecs(seconds).toString("dd-MM-yy HH:mm:ss").toUtf8() +
                        " | TIME: " + QTime(0, 0).addSecs(seconds).toString("HH:mm:ss").toUtf8() +
                        "\n";
            }
            write_bytes(dir.filePath(QStringLiteral("log %1.txt").arg(log, 2, 10, QChar('0'))),
                        text);
        }
        const QString bad = dir.filePath("log 17.txt");
        Faults faults(bad, "open:1+:EACCES");
        const std::vector<UnreadLog> unread{{"log 17", "Permission denied"}};
        LogCache cache;
        const FolderReading reading = read_log_folder(dir.path(), cache);
        QCOMPARE(reading.total, plain_total_all_logs(dir.path()));
        QCOMPARE(reading.counts.total_logs, qint64(40));
        QCOMPARE(reading.counts.total_sessions, qint64(39 * 30));
        QVERIFY(reading.counts.unread == unread);
        QCOMPARE(reading.entries, plain_table(dir.path()));
        QCOMPARE(cache.files_read(), qint64(39));
        const LogCounts counts = fresh_counts(dir.path());
        QCOMPARE(counts.total_sessions, qint64(39 * 30));
        QVERIFY(counts.unread == unread);
        QCOMPARE(fresh_total_all_logs(dir.path()), reading.total);
    }

    // A report passes over a log whose reading fails halfway, whole: what its first blocks held
    // goes neither into its own row nor into the next log's.
    void a_report_passes_over_whole_a_log_whose_reading_fails_halfway() {
        QTemporaryDir dir;
        // Lines long enough that the last one of a block is still read from its bytes: the
        // block ends with its day's sessions not yet added.
        QByteArray one_day;
        while (one_day.size() < 3 * log_bytes::LineBlockReader::BLOCK_SIZE)
            one_day += "01-01-25 10:00:00 | 01-01-25 10:00:05 | TIME: 00:00:05 | Recovered "
                       "session\n";
        write_bytes(dir.filePath("a.txt"), one_day);
        write_bytes(dir.filePath("b.txt"),
                    "02-01-25 10:00:00 | 02-01-25 10:00:07 | TIME: 00:00:07\n");
        ReportRequest request;
        request.log_folder = dir.path();
        request.groups = {ReportGroup::log};
        Faults faults(dir.filePath("a.txt"), "read:2:EIO");
        const Report report = run_report(request);
        QCOMPARE(fault_hits(), 1L);
        QCOMPARE(report.unreadable.size(), qsizetype(1));
        QVERIFY2(report.unreadable[0].startsWith("a.txt: "), qPrintable(report.unreadable[0]));
        QCOMPARE(report.unreadable_logs, QStringList{"a"});
        QCOMPARE(report.rows.size(), std::size_t(1));
        QCOMPARE(report.rows[0].key.log, QString("b"));
        QCOMPARE(report.rows[0].figures, (ReportFigures{1, 7}));
        QCOMPARE(report.total, (ReportFigures{1, 7}));
    }

    // A watch whose events cannot be read may have missed any change: the next tick asks about
    // every log again instead of trusting figures nothing confirms.
    void a_change_watch_that_cannot_be_read_is_taken_as_a_change() {
        QTemporaryDir dir;
        write_bytes(dir.filePath("Work.txt"),
                    "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n");
        LogCache cache;
        cache.set_change_watch(kernel_change_watch([](const QString&) { return true; }));
        QCOMPARE(calculate_total_all_logs(dir.path(), cache), qint64(1800));
        calculate_total_all_logs(dir.path(), cache);
        const qint64 quiet = cache.folder_scans();
        calculate_total_all_logs(dir.path(), cache);
        QCOMPARE(cache.folder_scans(), quiet);
        {
            // The watch's descriptor, as the system names it.
            const Faults faults("anon_inode:inotify", "read:1+:EIO");
            QCOMPARE(calculate_total_all_logs(dir.path(), cache), qint64(1800));
            QVERIFY(fault_hits() >= 1);
        }
        QVERIFY(cache.folder_scans() > quiet);
    }

    // Four rows: both ways of reading, each with a stat that fails once and with one that keeps
    // failing. The first shows that a later success does not hide the error.
    void a_log_the_system_cannot_tell_about_fails_with_the_systems_reason_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("whole");
        for (const bool whole : {true, false}) {
            const char* reader = whole ? "read whole" : "read in blocks";
            QTest::addRow("%s, the first question fails", reader)
                << QByteArray("stat:1:EIO") << whole;
            QTest::addRow("%s, every question fails", reader) << QByteArray("stat:1+:EIO") << whole;
        }
    }
    void a_log_the_system_cannot_tell_about_fails_with_the_systems_reason() {
        QFETCH(QByteArray, rule);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        const Faults faults(path, rule);
        QByteArray buffer;
        try {
            // Both ways have to fail alike. For the block reader, open() must already throw, as no
            // block is asked for.
            if (whole) {
                log_bytes::read_file_bytes(path, buffer);
            } else {
                log_bytes::LineBlockReader reader(buffer);
                reader.open(path);
            }
            QFAIL("read");
        } catch (const LogStoreError& error) {
            // Never "Not a regular file": the file is one; the system could not say so.
            QCOMPARE(error.reason(), reason_of(EIO));
        }
        // At least one and not exactly one, because "1+" may hit several calls.
        QVERIFY(fault_hits() >= 1);
    }

    void a_folder_that_cannot_be_listed_is_a_failure_never_an_empty_folder() {
        QTemporaryDir dir;
        write_bytes(dir.filePath("good.txt"), "a | 01-01-25 10:00:00 | TIME: 00:00:05\n");
        // EMFILE, too many open files, can strike a folder that is perfectly fine. An empty list
        // would then pass for a folder without logs, and the totals would silently become zero.
        Faults faults(dir.path(), "open:1+:EMFILE");
        QVERIFY_THROWS_EXCEPTION(LogStoreError, list_log_files(dir.path()));
        // The cache lists a folder with opendir, which opens it inside the C library, out of
        // the fault library's reach; when that fails it falls back to list_log_files above.
        QVERIFY_THROWS_EXCEPTION(LogStoreError, plain_counts(dir.path()));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, plain_total_all_logs(dir.path()));
    }

    void a_save_killed_before_its_rename_leaves_only_its_own_leftover_for_the_next_save_data() {
        QTest::addColumn<QString>("file_name");
        QTest::newRow("a log") << QStringLiteral("Work.txt");
        QTest::newRow("the autosave file") << QStringLiteral("autosave.txt");
    }

    // A kill at exactly the worst moment, made certain: the child dies at its rename, after
    // the temporary file is written and synced.
    void a_save_killed_before_its_rename_leaves_only_its_own_leftover_for_the_next_save() {
        QFETCH(QString, file_name);
        QTemporaryDir dir;
        const QString path = dir.filePath(file_name);
        // Starts with the full name of the saved file, as a leftover might, but belongs to the
        // user. Clearing leftovers by that beginning alone would delete it.
        const QString user_file = path + QStringLiteral(".Backup");
        write_bytes(path, OLD);
        write_bytes(user_file, "the user's own\n");
        // The child and the parent run the same save: first the one that gets killed, then the one
        // that has to clear up after it.
        const auto save = [&path, &file_name] {
            if (file_name == QLatin1String("autosave.txt"))
                write_autosave_file(
                    path, {QStringLiteral("Work"), QStringLiteral("05-03-25 14:00:00"),
                           QStringLiteral("05-03-25 15:00:00"), QStringLiteral("01:00:00")});
            else
                append_session_line(path, LINE);
        };

        // The child gets a copy of the whole test process. It must not return from this function,
        // or it would run the remaining tests a second time, and its copy of dir would delete the
        // folder that the parent still checks. Hence the catch of everything and _exit, which runs
        // no destructors.
        const pid_t child = ::fork();
        if (child == 0) {
            // Set in the child only, so the parent's save further down meets no fault.
            Faults faults(dir.path(), "rename:1:SIGKILL");
            try {
                save();
            } catch (...) {
            }
            ::_exit(0); // reached only when the kill did not come
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // An ordinary end through _exit(0) fails here. That guards against a save which no longer
        // renames and so was never interrupted.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the save was not killed");

        QCOMPARE(read_bytes(path), OLD);
        // Hidden files are listed too, as a leftover whose name starts with a dot would otherwise
        // go unseen.
        const QStringList left =
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList leftovers;
        for (const QString& name : left) {
            if (is_save_leftover(file_name, name))
                leftovers << name;
        }
        // Exactly one: the killed save left its temporary file, and neither the saved file nor the
        // .Backup file is taken for a leftover.
        QCOMPARE(leftovers.size(), 1);
        // With the ending .txt, the leftover would be read as a log by the scans of all logs.
        QVERIFY(!leftovers.first().endsWith(QLatin1String(".txt")));

        // The same save once more, now unhindered: it must remove the leftover, store its own
        // content and spare the user's file.
        save();
        QVERIFY(!QFile::exists(dir.filePath(leftovers.first())));
        QVERIFY(read_bytes(path) != OLD);
        QCOMPARE(read_bytes(user_file), QByteArray("the user's own\n"));
    }

    // Checks the fault library itself: a rule for one folder must not touch another, or the hits
    // counted in the other tests could come from unrelated files.
    void faults_outside_the_folder_do_not_apply() {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, OLD);
        {
            Faults faults(elsewhere.path(), "write:1+:ENOSPC");
            append_session_line(path, LINE);
            QCOMPARE(fault_hits(), 0L);
        }
        // 1800 seconds from OLD and 3600 from LINE: the append went through while the rule was
        // set.
        QCOMPARE(fresh_total(path), qint64(5400));
    }
};

QTEST_GUILESS_MAIN(TestLogStoreFaults)
#include "test_log_store_faults.moc"
