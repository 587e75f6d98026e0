// Big and odd log folders: a 200 MB log, a 10 MB line, 10,000 logs, a log that is a folder or a
// link, a folder deleted before the write, leftovers of killed saves. Each works or fails with
// a reason; no line is ever lost and no write lands outside the folder.
#include "atomic_save.h"
#include "log_file.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "statistics.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace pellomar;
using pellomar::test::folder_entries;
using pellomar::test::fresh_counts;
using pellomar::test::fresh_total;
using pellomar::test::fresh_total_all_logs;
using pellomar::test::read_bytes;
using pellomar::test::read_log_entries;
using pellomar::test::write_bytes;

namespace {

// One hour long and later than SESSION, so the new line adds 3600 to a total and comes first where
// entries are sorted by time.
const QString LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 15:00:00 | TIME: 01:00:00");
// 55 bytes with its line end and worth 5 seconds; the sizes and totals in the tests are worked out
// from these two numbers. It has no total line, so the program has to add up the sessions itself.
const QByteArray SESSION = "01-03-25 09:00:00 | 01-03-25 09:00:05 | TIME: 00:00:05\n";

} // namespace

#ifndef Q_OS_WIN
// Every 2 s: when the readers made no progress, they wait on a pipe; opening its other end
// frees them, and the stall is noted.
void unblock_when_stalled(const std::atomic<bool>& done, std::atomic<bool>& stalled,
                          const std::atomic<int>& reads, const QByteArrayList& names) {
    // The count of reads starts at 0, so with -1 the first look after 2 s cannot be taken for a
    // stall; it just records where the readers are.
    int seen = -1;
    for (int tick = 1; !done; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Sleeping in steps of 100 ms and looking at each 20th step gives the 2 s, yet the end of
        // the test is noticed within one step.
        if (tick % 20 != 0)
            continue;
        // The second look at the flag covers readers that finished during the last sleep: their
        // count stands still as well, but nothing is stuck.
        if (reads == seen && !done) {
            stalled = true;
            // The pipe may be under either name at this moment, as the swapper keeps moving it, so
            // both are tried.
            for (const QByteArray& name : names) {
                // With O_NONBLOCK the open fails at once if nobody is reading the pipe, so the
                // watch itself cannot get stuck. If a reader waits, this open completes the pair
                // and frees it. A regular file met here is not cut, as O_TRUNC is not given.
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        seen = reads;
    }
}
#endif

// Most slots follow one pattern: build an odd folder with plain file calls, run the public readers
// or append_session_line on it, then compare bytes and folder entries. Totals are worked out by
// hand from the 5 seconds of SESSION and the 3600 of LINE. Cases that need pipes or real links are
// skipped or left out on Windows.
class TestLogOddData : public QObject {
    Q_OBJECT

  private slots:
    void a_200_mb_log_takes_one_more_session_and_keeps_every_line() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Big.txt");
        // 209715200 / 55 gives 3813003 sessions; the loop below writes whole blocks of 10000 and
        // so goes somewhat beyond.
        constexpr qint64 SESSIONS = 200LL * 1024 * 1024 / 55;
        // Written as the program would write it here, so that the rewrite keeps every byte.
        QByteArray session = SESSION;
#ifdef Q_OS_WIN
        // The file is opened without text mode, so Qt translates no line ends and they have to be
        // put in by hand.
        session.replace("\n", "\r\n");
        const QByteArray line_end = "\r\n";
#else
        const QByteArray line_end = "\n";
#endif
        // Blocks of 10000 lines keep this to a few hundred writes instead of millions.
        QByteArray block;
        for (int i = 0; i < 10000; ++i)
            block += session;
        {
            // The inner scope closes the file, which also flushes what is still buffered, before
            // the hash and the append look at it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (qint64 written = 0; written < SESSIONS; written += 10000)
                QCOMPARE(file.write(block), block.size());
        }
        // Rounded up to full blocks, as the loop wrote them: 3813003 becomes 3820000. All later
        // sums need this count and not the planned one.
        const qint64 sessions = (SESSIONS + 9999) / 10000 * 10000;
        // A digest stands in for the old content, so that two copies of 200 MB need not be kept in
        // memory for the comparison.
        QCryptographicHash old_lines(QCryptographicHash::Sha256);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            old_lines.addData(&file);
        }

        append_session_line(path, LINE);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The total is 3820000 x 5 + 3600 = 19103600 seconds, shown as 221d 02:33:20.
        const QByteArray tail = LINE.toUtf8() + line_end +
                                "TOTAL: " + format_time(double(sessions * 5 + 3600)).toLatin1() +
                                line_end;
        // Old lines and tail have to make up the whole file, so nothing extra can sit between
        // them.
        QCOMPARE(file.size(), sessions * session.size() + tail.size());
        QCryptographicHash kept(QCryptographicHash::Sha256);
        QByteArray chunk;
        // Reads at most 16 MiB at a time and stops exactly where the old lines end, which leaves
        // the file positioned at the tail for readAll below.
        for (qint64 left = sessions * session.size(); left > 0; left -= chunk.size()) {
            chunk = file.read(qMin<qint64>(left, 1 << 24));
            // Ends the test on a failed or short file; an empty chunk would leave the remaining
            // count as it is, and the loop would not end.
            QVERIFY(!chunk.isEmpty());
            kept.addData(chunk);
        }
        QCOMPARE(kept.result(), old_lines.result());
        QCOMPARE(file.readAll(), tail);
        QCOMPARE(fresh_counts(dir.path()).total_sessions, sessions + 1);
    }

    void a_10_mb_line_survives_byte_for_byte() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Long.txt");
        // The first field is no valid time stamp on purpose. The session still counts, because its
        // TIME field can be read.
        const QByteArray long_line =
            QByteArray(qsizetype(10) * 1024 * 1024, 'x') + " | 01-03-25 09:00:05 | TIME: 00:00:05";
        write_bytes(path, long_line); // no line end: the new line must not join it
        append_session_line(path, LINE);
        // The missing line end is supplied before the new line, and the total is 5 + 3600 seconds.
        QCOMPARE(read_bytes(path), long_line + "\n" + LINE.toUtf8() + "\nTOTAL: 01:00:05\n");
        const std::vector<TableEntry> entries = read_log_entries(path, "Long");
        QCOMPARE(entries.size(), std::size_t(2));
        // The whole first field comes back, so the reader has no line buffer of fixed size that
        // would cut it.
        QCOMPARE(entries[0].start.size(), qsizetype(10 * 1024 * 1024));
    }

    void ten_thousand_logs_are_each_counted_once() {
        QTemporaryDir dir;
        // Names are padded to five digits, log00000 to log09999, which is why the log picked below
        // is written log04242.
        constexpr int LOGS = 10000;
        for (int i = 0; i < LOGS; ++i)
            write_bytes(dir.filePath(QStringLiteral("log%1.txt").arg(i, 5, 10, QLatin1Char('0'))),
                        SESSION + "TOTAL: 00:00:05\n");
        const QString one = dir.filePath("log04242.txt");
        append_session_line(one, LINE);
        QCOMPARE(list_log_files(dir.path()).size(), LOGS);
        // 10000 x 5 + 3600 = 53600 seconds: the changed log counts with its new total, the others
        // with their old one.
        QCOMPARE(fresh_total_all_logs(dir.path()), qint64(LOGS) * 5 + 3600);
        const LogCounts counts = fresh_counts(dir.path());
        QCOMPARE(counts.total_logs, qint64(LOGS));
        QCOMPARE(counts.total_sessions, qint64(LOGS) + 1);
        const std::vector<TableEntry> entries = load_all_log_entries(dir.path());
        // The table of all logs stops at 500 entries although 10001 sessions exist. The counts
        // above are not cut this way.
        QCOMPARE(entries.size(), std::size_t(500));
        // The newest session leads. It sits in the middle of the name order, so a table filled in
        // file order and cut at 500 would miss it.
        QCOMPARE(entries.front().log_name, "log04242");
        QCOMPARE(entries.front().stop, "05-03-25 15:00:00");
    }

    void a_log_that_is_a_folder_is_no_log_and_refuses_the_write() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        QVERIFY(QDir(dir.path()).mkdir("Work.txt"));
        write_bytes(path + "/inside.txt", SESSION);
        QCOMPARE(list_log_files(dir.path()), QStringList{});
        QCOMPARE(fresh_counts(dir.path()).total_logs, qint64(0));
        // The readers differ here: the table of such a log is just empty, while asking for its
        // total throws.
        QCOMPARE(load_table_entries(dir.path(), "Work"), std::vector<TableEntry>{});
        QVERIFY_THROWS_EXCEPTION(LogStoreError, fresh_total(path));
        try {
            append_session_line(path, LINE);
            // Reached only if nothing was thrown. The try block is used instead of the throwing
            // macro because the reason has to be looked at too.
            QFAIL("the append into a folder reported success");
        } catch (const LogStoreError& error) {
            QVERIFY(!error.reason().isEmpty());
        }
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(read_bytes(path + "/inside.txt"), SESSION);
        // No temporary file of the refused save may stay beside the folder.
        QCOMPARE(folder_entries(dir.path()), QStringList{"Work.txt"});
    }

    void a_log_that_is_a_pipe_or_a_device_is_refused_never_waited_on() {
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipes or devices inside a folder; device names are tested "
              "in test_windows_files");
#else
        QTemporaryDir dir;
        const QString pipe = dir.filePath("Pipe.txt");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        const QString device = dir.filePath("Zero.txt");
        // A link to a device that delivers zeros without end: a reader that followed it and read
        // to the end of the file would not return.
        QVERIFY(QFile::link("/dev/zero", device));
        QCOMPARE(list_log_files(dir.path()), QStringList{});
        QCOMPARE(fresh_total_all_logs(dir.path()), qint64(0));
        // The listing leaves both out, but a path can also be handed over directly, so each entry
        // point has to refuse on its own.
        for (const QString& path : {pipe, device}) {
            QVERIFY_THROWS_EXCEPTION(LogStoreError, fresh_total(path));
            QVERIFY_THROWS_EXCEPTION(LogStoreError, read_log_entries(path, "x"));
            QVERIFY_THROWS_EXCEPTION(LogStoreError, append_session_line(path, LINE));
        }
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        // The refused append must not have put a regular file in place of the link.
        QCOMPARE(QFileInfo(device).symLinkTarget(), QString("/dev/zero"));
#endif
    }

#ifndef Q_OS_WIN
    void a_pipe_swapped_in_between_a_look_and_the_open_is_never_waited_on() {
        // The log and a pipe change places all the time while the readers read it: an open
        // that waits on the pipe stalls the readers, until the watch opens the pipe's other end.
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        const QByteArray log = QFile::encodeName(path);
        // The names are encoded before the threads start, because the system calls take bytes;
        // afterwards the threads only read them.
        const QByteArray file = QFile::encodeName(dir.filePath("file"));
        const QByteArray pipe = QFile::encodeName(dir.filePath("pipe"));
        write_bytes(dir.filePath("file"), SESSION);
        QCOMPARE(::mkfifo(pipe.constData(), 0644), 0);
        // Declared before the threads that use them by reference, and the threads are joined
        // before these go out of scope.
        std::atomic<bool> done = false;
        std::atomic<bool> stalled = false;
        std::atomic<int> reads = 0;
        std::thread swapper([&] {
            while (!done) {
                // Each round moves the regular file to the log's name and back, then the pipe. A
                // reader may thus meet the log, the pipe or no file at all, also between its check
                // and its open.
                for (const QByteArray& name : {file, pipe}) {
                    ::rename(name.constData(), log.constData());
                    ::rename(log.constData(), name.constData());
                }
            }
        });
        std::thread watch([&] { unblock_when_stalled(done, stalled, reads, {log, pipe}); });
        // The count of rounds is the sign of progress for the watch; a noted stall ends the loop
        // early, since the result is then clear.
        for (int i = 0; i < 1000 && !stalled; ++i, ++reads) {
            try {
                // Results and refusals are both ignored, as each is right for some moment of the
                // swapping. What is tested is that the calls return.
                fresh_total(path);
                read_log_entries(path, "Work");
            } catch (const LogStoreError&) {
            }
        }
        // Has to come before the joins: both threads loop until they see it.
        done = true;
        swapper.join();
        watch.join();
        // Checked after the joins, because a failing check leaves the slot, and destroying a
        // thread that is not joined ends the program.
        QVERIFY2(!stalled, "an open waited on the pipe");
    }
#endif

    // The save's own check, below the readers that refuse such a log first: a rename would
    // replace a pipe and fail on a folder with another reason.
    void a_save_over_what_is_not_a_regular_file_is_refused_and_leaves_it_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder holding a file") << QStringLiteral("folder");
#ifndef Q_OS_WIN
        QTest::newRow("a named pipe") << QStringLiteral("pipe");
#endif
    }
    void a_save_over_what_is_not_a_regular_file_is_refused_and_leaves_it() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir("Work.txt"));
            // The content makes the folder impossible to replace by a plain rename and shows
            // afterwards that it was not emptied.
            write_bytes(path + "/inside", "kept\n");
        } else {
#ifndef Q_OS_WIN
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
#endif
        }
        try {
            save_file_atomically(path, "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n");
            QFAIL("the save replaced it");
        } catch (const LogStoreError& error) {
            // The exact text proves that the check made the refusal. A failed rename would throw
            // too, but with the system's words.
            QCOMPARE(error.reason(), QString("Not a regular file"));
        }
        const QFileInfo left(path);
        // Existing and not regular covers both kinds; the next line tells folder and pipe apart.
        QVERIFY(left.exists() && !left.isFile());
        QCOMPARE(left.isDir(), kind == QLatin1String("folder"));
        if (left.isDir())
            QCOMPARE(read_bytes(path + "/inside"), QByteArray("kept\n"));
        // Nothing beside it either, pipes counted.
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Work.txt"});
    }

    void a_log_that_is_a_link_is_read_through_and_replaced_never_written_through() {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut on Windows, not a link");
#endif
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString target = outside.filePath("elsewhere.txt");
        const QByteArray old = SESSION + "TOTAL: 00:00:05\n";
        write_bytes(target, old);
        // The target is read-only so that the test can also see a change of its permissions, not
        // just of its content.
        set_log_read_only(target);
        const QString path = dir.filePath("Work.txt");
        QVERIFY(QFile::link(target, path));

        // The log is listed under the link's own path, not under that of the target.
        QCOMPARE(list_log_files(dir.path()), QStringList{path});
        QCOMPARE(fresh_total(path), qint64(5));
        QCOMPARE(read_log_entries(path, "Work").size(), std::size_t(1));

        append_session_line(path, LINE);
        // Works on the file that has just replaced the link. Were the link still there, this call
        // would reach the target.
        set_log_read_only(path);
        QVERIFY(!QFileInfo(path).isSymLink());
        // The old total line is read through the link and dropped, and the new one is 5 + 3600
        // seconds.
        QCOMPARE(read_bytes(path), SESSION + LINE.toUtf8() + "\nTOTAL: 01:00:05\n");
        QCOMPARE(read_bytes(target), old);
        QVERIFY(is_log_read_only(target));
        QCOMPARE(folder_entries(outside.path()), QStringList{"elsewhere.txt"});
        QCOMPARE(folder_entries(dir.path()), QStringList{"Work.txt"});
    }

    void a_dangling_link_creates_nothing_outside_the_folder() {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut on Windows, not a link");
#endif
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString path = dir.filePath("Work.txt");
        QVERIFY(QFile::link(outside.filePath("never.txt"), path));
        // A link that leads nowhere reads like a log that does not exist yet: 0 seconds and no
        // exception.
        QCOMPARE(fresh_total(path), qint64(0));
        append_session_line(path, LINE);
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(read_bytes(path), LINE.toUtf8() + "\nTOTAL: 01:00:00\n");
        // Opening the link for writing would have created never.txt here, so the folder has to be
        // empty still.
        QCOMPARE(folder_entries(outside.path()), QStringList{});
    }

    void a_deleted_log_folder_is_made_again_by_the_write() {
        QTemporaryDir home;
        const QString folder = home.filePath("Documents/Pellomar Logs");
        const QString path = folder + "/Work.txt";
        QVERIFY(QDir().mkpath(folder));
        write_bytes(path, SESSION);
        // Removes the parent as well, so the write has to make two levels of folders and not just
        // the last.
        QVERIFY(QDir(home.filePath("Documents")).removeRecursively());
        append_session_line(path, LINE);
        set_log_read_only(path);
        // The earlier session went with the folder, so the total is the new hour alone.
        QCOMPARE(read_bytes(path), LINE.toUtf8() + "\nTOTAL: 01:00:00\n");
    }

    void leftovers_of_killed_saves_go_with_the_next_write_and_nothing_else_does() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        write_bytes(path, SESSION);
        // A person's copies, whatever their endings, and names close to a leftover's.
        const QStringList files = {"Work.txt.Backup",
                                   "Work.txt.OldOne",
                                   "Work.txt.abcdef",
                                   "Work.txt.bak",
                                   "Work.txt.UpeBBL",
                                   ".Work.txt.bak",
                                   "Work.txt.pellomar-save-AbCdEf",
                                   ".Other.txt.pellomar-save-AbCdEf",
                                   ".Work.txt.pellomar-save-AbCdE",
                                   ".Work.txt.pellomar-save-AbCdEfG",
                                   ".Work.txt.pellomar-save-AbC-Ef",
                                   ".Work.txt.pellomar-save-AbCdEf~"};
        // Each copy holds its own name after the session, so a file that was overwritten or
        // swapped with another is noticed, not just one that is missing.
        QMap<QString, QByteArray> kept;
        for (const QString& name : files) {
            kept[name] = SESSION + name.toUtf8();
            write_bytes(dir.filePath(name), kept[name]);
        }
        // Named as a leftover, but no regular file: a folder and a link stay too.
        QStringList not_files = {".Work.txt.pellomar-save-XyZabc"};
        QVERIFY(QDir(dir.path()).mkdir(not_files[0]));
#ifndef Q_OS_WIN
        // On Windows QFile::link makes a shortcut, a regular file.
        not_files << ".Work.txt.pellomar-save-LnKabc";
        QVERIFY(QFile::link(dir.filePath("Work.txt.bak"), dir.filePath(not_files[1])));
#endif
        // These two have the full form: a dot, the log's name, the marker and exactly six letters
        // or digits. The names kept above each miss it in one point, such as five or seven
        // characters, a "-" among them, no dot in front or another log's name.
        for (const QString& leftover :
             QStringList{".Work.txt.pellomar-save-UpeBBL", ".Work.txt.pellomar-save-q1ERT9"})
            write_bytes(dir.filePath(leftover), SESSION + LINE.toUtf8());
        // None of the names beside the log ends in ".txt", so the listing shows one log before the
        // cleaning too.
        QCOMPARE(list_log_files(dir.path()), QStringList{path});

        append_session_line(path, LINE);
        QStringList expected = files;
        expected << "Work.txt" << not_files;
        // The lists are compared in order, so the expected names have to be sorted like the
        // folder's entries.
        expected.sort();
        QCOMPARE(folder_entries(dir.path()), expected);
        for (const QString& name : files)
            QCOMPARE(read_bytes(dir.filePath(name)), kept[name]);
        // The leftovers contained the new line already, yet it appears once: they are deleted, not
        // merged into the log.
        QCOMPARE(read_bytes(path), SESSION + LINE.toUtf8() + "\nTOTAL: 01:00:05\n");
    }

    void a_temporary_name_is_hidden_marked_and_never_a_log() {
        QTemporaryDir dir;
        // The last name has 61 x 4 + 4 = 248 bytes. With the dot, the 15 bytes of the marker and
        // six more characters it would reach 270, so the prefix has to shorten it.
        for (const QString& name : {QStringLiteral("Work.txt"), QStringLiteral("autosave.txt"),
                                    QString::fromUtf8("😀").repeated(61) + ".txt"}) {
            const QString prefix = temporary_name_prefix(name);
            QVERIFY(prefix.startsWith('.'));
            QVERIFY(prefix.endsWith(".pellomar-save-"));
            const QString made = prefix + "a1B2c3";
            // The prefix and the check for leftovers have to agree, also for a shortened name;
            // otherwise the files of killed saves would pile up.
            QVERIFY(is_save_leftover(name, made));
            QVERIFY(!made.endsWith(".txt"));
            // Within the 255 bytes a file name may have.
            QVERIFY2(made.toUtf8().size() <= 255, qPrintable(made));
            // Really creates the file, so the file system confirms the length, and the listing
            // below has something to leave out.
            write_bytes(dir.filePath(made), SESSION);
        }
        QCOMPARE(list_log_files(dir.path()), QStringList{});
        // A name too long to be copied whole (248 bytes) still saves.
        const QString longest = dir.filePath(QString::fromUtf8("😀").repeated(61) + ".txt");
        append_session_line(longest, LINE);
        QCOMPARE(read_bytes(longest), LINE.toUtf8() + "\nTOTAL: 01:00:00\n");
    }
};

QTEST_GUILESS_MAIN(TestLogOddData)
#include "test_log_odd_data.moc"
