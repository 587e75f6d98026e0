// The cache against a fresh reading of the same folder: every way a log can change under it,
// a change within one time stamp, and random sequences of edits.
#include "file_identity.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "statistics.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

using namespace pellomar;
using pellomar::test::cache_of_old_logs;
using pellomar::test::plain_counts;
using pellomar::test::plain_table;
using pellomar::test::plain_total;
using pellomar::test::plain_total_all_logs;
using pellomar::test::read_bytes;
using pellomar::test::write_bytes;

namespace {

// In the table of changes d does not exist at first, so the readers must also agree about a
// missing log. The random edits pick their log from these names.
const QStringList NAMES = {"a", "b", "c", "d"};

QString log_path(const QDir& dir, const QString& name) {
    return log_file_path(dir.path(), name);
}

QByteArray session(int minutes, int stop_day = 1) {
    // The day is padded to two digits: 3 gives 03-02-25 11:00:00. It sets the stop time apart from
    // session to session, which shows in the table entries, while the duration comes from the
    // minutes alone.
    const QString stop = QStringLiteral("%1-02-25 11:00:00").arg(stop_day, 2, 10, QLatin1Char('0'));
    return session_line("01-02-25 10:00:00", stop, format_time(minutes * 60.0)).toUtf8() + "\n";
}

// Turns a failed reading into text, so a log that cannot be read is compared like any other
// result: both ways must fail with the same reason. Exceptions of other types pass through and
// fail the test.
QString attempt(const std::function<QString()>& read) {
    try {
        return read();
    } catch (const LogStoreError& error) {
        return QStringLiteral("error: ") + error.reason();
    }
}

QString counts_text(const LogCounts& counts) {
    return QStringLiteral("%1 logs, %2 sessions").arg(counts.total_logs).arg(counts.total_sessions);
}

QString entries_text(const std::vector<TableEntry>& entries) {
    // The rows keep the order of the entries, so a table with the right entries in the wrong order
    // also differs.
    QStringList rows;
    for (const TableEntry& e : entries)
        rows << e.log_name + " " + e.stop + " " + e.duration;
    return rows.join(QStringLiteral("; "));
}

// What every reader of the logs gives, one line each, so a difference reads as the case.
QStringList fresh_reading(const QDir& dir) {
    // Each question has its own attempt, so an error in one, such as a missing log, leaves the
    // answers to the others in the list.
    QStringList lines;
    lines << "all: " + attempt([&] { return QString::number(plain_total_all_logs(dir.path())); });
    lines << "counts: " + attempt([&] { return counts_text(plain_counts(dir.path())); });
    for (const QString& name : NAMES)
        lines << name + ": " +
                     attempt([&] { return QString::number(plain_total(log_path(dir, name))); });
    return lines;
}

QStringList cached_reading(const QDir& dir, LogCache& cache) {
    // The labels and their order must match fresh_reading exactly, because the two lists are
    // compared as they are.
    QStringList lines;
    lines << "all: " + attempt([&] {
                 return QString::number(calculate_total_all_logs(dir.path(), cache));
             });
    lines << "counts: " +
                 attempt([&] { return counts_text(count_logs_and_sessions(dir.path(), cache)); });
    for (const QString& name : NAMES)
        lines << name + ": " + attempt([&] {
                     return QString::number(calculate_total(log_path(dir, name), cache));
                 });
    return lines;
}

QStringList fresh_folder_reading(const QDir& dir) {
    // Three separate readings of the folder, in the order in which folder_reading lists the parts
    // of its single one.
    return {attempt([&] { return QString::number(plain_total_all_logs(dir.path())); }),
            attempt([&] { return counts_text(plain_counts(dir.path())); }),
            attempt([&] { return entries_text(plain_table(dir.path())); })};
}

QStringList folder_reading(const QDir& dir, LogCache& cache) {
    try {
        // One call gives the total, the counts and the entries together, so they can be held
        // against three independent fresh readings.
        const FolderReading reading = read_log_folder(dir.path(), cache);
        return {QString::number(reading.total), counts_text(reading.counts),
                entries_text(reading.entries)};
    } catch (const LogStoreError& error) {
        const QString text = QStringLiteral("error: ") + error.reason();
        // The single call fails as a whole, while each of the three fresh readings fails by
        // itself; the text is repeated so that the lists have the same length.
        return {text, text, text};
    }
}

// Sets the modification time the way another program can: to the millisecond.
void set_modified(const QString& path, const QDateTime& when) {
    QFile file(path);
#ifdef Q_OS_WIN
    // Windows opens no read-only file for writing, and the program's append is followed by making
    // the log read-only. Write permission is given for the moment and the former permissions are
    // put back below.
    const QFileDevice::Permissions permissions = file.permissions();
    file.setPermissions(permissions | QFileDevice::WriteOwner);
    QVERIFY(file.open(QIODevice::ReadWrite));
#else
    // On Unix the owner may set a file's times through a descriptor opened for reading, so a
    // read-only log needs no change of permissions, which would alter the file further.
    QVERIFY(file.open(QIODevice::ReadOnly));
#endif
    QVERIFY2(file.setFileTime(when, QFileDevice::FileModificationTime),
             qPrintable(file.errorString()));
#ifdef Q_OS_WIN
    file.close();
    file.setPermissions(permissions);
#endif
}

QDateTime modified(const QString& path) {
    QFile file(path);
    return file.fileTime(QFileDevice::FileModificationTime);
}

// Writes over the file's first bytes without truncating it or making a new file.
void write_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ReadWrite does not empty the file. Callers here pass as many bytes as it holds, so its size
    // stays the same and it remains the same file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
}

void replace_by_rename(const QString& path, const QByteArray& bytes, const QDateTime& when) {
    // The name does not end in .txt, so the temporary file is no log in the moment before the
    // rename.
    const QString temporary = path + ".new";
    write_bytes(temporary, bytes);
    // The time is set before the rename, which keeps it: the log appears under its name with the
    // new content and the chosen time at once.
    set_modified(temporary, when);
    std::error_code error;
    // Replaces an existing log in one step; QFile::rename would refuse because the name is taken.
    std::filesystem::rename(QFile::encodeName(temporary).constData(),
                            QFile::encodeName(path).constData(), error);
    QVERIFY2(!error, error.message().c_str());
}

// An hour ago, so that nothing counts as changed just before its reading.
const QDateTime OLD = QDateTime::currentDateTime().addSecs(-3600);

using Change = std::function<void(const QDir&)>;

} // namespace

// Lets the rows carry the function in a QVariant; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Change)

class TestLogCache : public QObject {
    Q_OBJECT

  private slots:
    void every_change_gives_what_a_fresh_reading_gives_data() {
        QTest::addColumn<Change>("change");
        // False for a change that touches the file but none of its figures. The test checks this,
        // so a case that was meant to change something cannot pass by doing nothing.
        QTest::addColumn<bool>("changes_results");

        QTest::newRow("an append in place") << Change([](const QDir& dir) {
            QFile file(log_path(dir, "a"));
            QVERIFY(file.open(QIODevice::Append));
            file.write(session(7));
        }) << true;
        QTest::newRow("a rewrite in place of the same size, its time put back")
            << Change([](const QDir& dir) {
                   const QString path = log_path(dir, "a");
                   // Both durations have eight characters, so the size stays the same, and the
                   // time goes back to OLD: size and modification time alone could not show this
                   // change.
                   write_in_place(path, read_bytes(path).replace("00:10:00", "00:20:00"));
                   set_modified(path, OLD);
               })
            << true;
        QTest::newRow("a truncation") << Change([](const QDir& dir) {
            // Cuts the file exactly after its first line, so 10 of the 30 minutes are left and the
            // total line is gone.
            QVERIFY(QFile::resize(log_path(dir, "a"), session(10).size()));
        }) << true;
        QTest::newRow("a replacement by rename with the same size and time")
            << Change([](const QDir& dir) {
                   const QString path = log_path(dir, "a");
                   // Size and modification time are those of the old file, but it is another file
                   // under the same name.
                   replace_by_rename(path, read_bytes(path).replace("00:10:00", "00:30:00"), OLD);
               })
            << true;
        QTest::newRow("a removal")
            << Change([](const QDir& dir) { QVERIFY(QFile::remove(log_path(dir, "b"))); }) << true;
        QTest::newRow("a new log") << Change([](const QDir& dir) {
            write_bytes(log_path(dir, "d"), session(4));
            // The new log carries an old time, so it has to be found by its name and not by a
            // recent change.
            set_modified(log_path(dir, "d"), OLD);
        }) << true;
        QTest::newRow("a folder named like a log in place of one") << Change([](const QDir& dir) {
            QVERIFY(QFile::remove(log_path(dir, "b")));
            // The name still ends in .txt but no longer belongs to a file; the figures kept for
            // the old b must not be used for it.
            QVERIFY(dir.mkdir("b.txt"));
        }) << true;
#ifdef Q_OS_UNIX
        QTest::newRow("a link retargeted to a file of the same size and time")
            << Change([](const QDir& dir) {
                   QVERIFY(QFile::remove(log_path(dir, "c")));
                   // The link now leads from the 11 minutes of first.dat to the 22 of other.dat.
                   // The targets are alike in size and time, so the cache must tell the files
                   // themselves apart.
                   QVERIFY(QFile::link(dir.filePath("other.dat"), log_path(dir, "c")));
               })
            << true;
#endif
        QTest::newRow("the program's own append") << Change([](const QDir& dir) {
            const QString path = log_path(dir, "a");
            append_session_line(path, session(5).trimmed());
            set_log_read_only(path);
        }) << true;
        // The file's attributes change and its sessions do not, so the figures must stay equal
        // whether or not the cache reads the log again.
        QTest::newRow("the read-only attribute alone")
            << Change([](const QDir& dir) { set_log_read_only(log_path(dir, "b")); }) << false;
    }

    void every_change_gives_what_a_fresh_reading_gives() {
        QFETCH(Change, change);
        QFETCH(bool, changes_results);
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        // The stop days differ between the sessions, so the table has different stop times to show
        // for a and b.
        write_bytes(log_path(dir, "a"), session(10) + session(20, 2) + "TOTAL: 00:30:00\n");
        write_bytes(log_path(dir, "b"), session(1) + "a note\n" + session(2, 3));
        // Not a log by its name: its 50 minutes would stand out in the total if a reader took it
        // in.
        write_bytes(dir.filePath("notes.md"), session(50));
        for (const char* name : {"a.txt", "b.txt", "notes.md"})
            set_modified(dir.filePath(name), OLD);
#ifdef Q_OS_UNIX
        // A link and two targets alike in size and time.
        write_bytes(dir.filePath("first.dat"), session(11));
        write_bytes(dir.filePath("other.dat"), session(22));
        set_modified(dir.filePath("first.dat"), OLD);
        set_modified(dir.filePath("other.dat"), OLD);
        QVERIFY(QFile::link(dir.filePath("first.dat"), log_path(dir, "c")));
#endif

        // The same cache serves all readings below, before and after the change, so whatever it
        // keeps from before is put to the test.
        LogCache cache = cache_of_old_logs();
        const QStringList before = fresh_reading(dir);
        QCOMPARE(cached_reading(dir, cache), before);
        // Nothing changed, nothing read: the case below is the cache's, not a fresh reading.
        const qint64 reads = cache.files_read();
        // The second reading must be equal without one file read. Without this check a cache that
        // kept nothing would pass every case.
        QCOMPARE(cached_reading(dir, cache), before);
        QCOMPARE(cache.files_read(), reads);

        change(dir);
        const QStringList after = fresh_reading(dir);
        QCOMPARE(after != before, changes_results);
        QCOMPARE(cached_reading(dir, cache), after);
        // The whole-folder reading uses the same cache, and the line after it asks the single
        // questions again: what one kind of reading stores must be right for the other.
        QCOMPARE(folder_reading(dir, cache), fresh_folder_reading(dir));
        QCOMPARE(cached_reading(dir, cache), after);
    }

    // A file system that keeps whole seconds cannot tell two writes in one second apart; the
    // file written in the same second as its reading is read again.
    void a_change_within_one_time_stamp_is_seen() {
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        const QString path = log_path(dir, "a");
        bool same_stamp = false;
        // The two writes can fall into different seconds on a busy machine, so up to three tries
        // are made until one pair shares a second.
        for (int attempt = 0; attempt < 3 && !same_stamp; ++attempt) {
            // Early in a second, so the two writes share it.
            while (QDateTime::currentMSecsSinceEpoch() % 1000 > 300)
                QThread::msleep(20);
            // The cache is told that time stamps are one second coarse, given in nanoseconds. It
            // is new in each try, so the first total below is a real reading.
            LogCache cache(1'000'000'000);
            write_bytes(path, session(10));
            QCOMPARE(calculate_total(path, cache), qint64(600));
            const std::optional<FileIdentity> first = file_identity(path);
            // 10 minutes become 40 with the same size, in the same file and right after the
            // reading: at whole seconds nothing in the identity needs to differ.
            write_in_place(path, session(40));
            const std::optional<FileIdentity> second = file_identity(path);
            QVERIFY(first && second);
            // Cuts both times to whole seconds in a copy, as a coarse file system would store
            // them: 5.1 s and 5.3 s both become 5. The rest of the identity is compared as it is.
            const auto in_seconds = [](FileIdentity id) {
                id.modified_ns /= 1'000'000'000;
                id.changed_ns /= 1'000'000'000;
                return id;
            };
            same_stamp = in_seconds(*first) == in_seconds(*second);
            // The new total of 40 times 60 seconds is required in every try, also when the stamps
            // happened to differ.
            QCOMPARE(calculate_total(path, cache), qint64(2400));
            QCOMPARE(calculate_total_all_logs(dir.path(), cache), qint64(2400));
        }
        QVERIFY2(same_stamp, "the two writes never shared a second");
    }

    // Too recent to keep is told by the change time, which the kernel sets and no program can,
    // against the moment of reading; the modification time a copy or touch sets is no guide.
    void a_log_is_read_again_while_its_change_is_recent_data() {
        // Both columns are in seconds; a negative number is a time ahead, so -3600 stands for an
        // hour later.
        QTest::addColumn<int>("modified_ago");
        QTest::addColumn<int>("changed_ago"); // by the cache's clock, at its reading
        QTest::addColumn<bool>("read_again");
        QTest::newRow("changed an hour before: kept") << 3600 << 3600 << false;
        QTest::newRow("changed 3 s before: kept") << 3 << 3 << false;
        // Together with the row above this brackets the limit: a change 1 s old is too recent to
        // keep, one 3 s old is not.
        QTest::newRow("changed 1 s before: read again") << 1 << 1 << true;
        QTest::newRow("changed just now: read again") << 0 << 0 << true;
        // The modification time lies in the future, but the change is an hour old, so the figures
        // are kept.
        QTest::newRow("modified a day ahead, changed an hour before: kept")
            << -86400 << 3600 << false;
        QTest::newRow("modified an hour before, changed just now: read again") << 3600 << 0 << true;
        QTest::newRow("changed an hour ahead of a clock put back: kept") << -3600 << -3600 << false;
    }

    void a_log_is_read_again_while_its_change_is_recent() {
        QFETCH(int, modified_ago);
        QFETCH(int, changed_ago);
        QFETCH(bool, read_again);
        QTemporaryDir temporary;
        const QString path = log_path(QDir(temporary.path()), "a");
        write_bytes(path, session(10));
        set_modified(path, QDateTime::currentDateTime().addSecs(-modified_ago));
        // Read after set_modified, because setting the modification time is itself a change and
        // moves the change time.
        const qint64 changed = file_identity(path)->changed_ns;
        // The clock below shares this number through the pointer, so setting it later moves the
        // clock the cache already holds. The cast comes first because 3600 times a billion does
        // not fit 32 bits.
        auto offset = std::make_shared<qint64>(qint64(changed_ago) * 1'000'000'000);
        // The clock is tied to the file's own change time: an offset of 3 s makes the cache
        // believe it reads exactly 3 s after the change, however long the test really takes.
        LogCache cache(1, [changed, offset] { return changed + *offset; });
        QCOMPARE(calculate_total(path, cache), qint64(600));
        QCOMPARE(cache.files_read(), qint64(1));
        QCOMPARE(calculate_total(path, cache), qint64(600));
        // The total is right either way; only the number of files read tells whether the second
        // call used memory.
        QCOMPARE(cache.files_read(), qint64(read_again ? 2 : 1));
        // The clock catches up with a change time ahead of it: from then on a change could
        // carry that time again.
        *offset = 0;
        QCOMPARE(calculate_total(path, cache), qint64(600));
        // A change that was recent at each reading is read a third time. One ahead of the clock
        // was kept until now and costs its second reading. One that was old enough when first read
        // stays kept, hence 1.
        const qint64 reads = read_again ? 3 : changed_ago < 0 ? 2 : 1;
        QCOMPARE(cache.files_read(), reads);
    }

    // STOP takes the log's figures from the bytes the append wrote instead of reading it back:
    // they must be a fresh reading's, whatever the log held before.
    void the_append_gives_what_a_fresh_reading_gives_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray added = session(5);
        QTest::newRow("no log yet") << QByteArray("<none>") << added + "TOTAL: 00:05:00\n";
        QTest::newRow("an empty log") << QByteArray() << added + "TOTAL: 00:05:00\n";
        QTest::newRow("in the program's form")
            << session(10) + session(20, 2) + "TOTAL: 00:30:00\n"
            << session(10) + session(20, 2) + added + "TOTAL: 00:35:00\n";
        // The total is worked out from the sessions and not from the old total line: 10 and 5
        // minutes give 15, and the 9 hours are gone.
        QTest::newRow("in the program's form, a wrong total")
            << session(10) + "TOTAL: 09:00:00\n"
            << session(10) + added + "TOTAL: 00:15:00\n";
        QTest::newRow("no total line") << session(10) << session(10) + added + "TOTAL: 00:15:00\n";
        // The append also tidies the log: outer blanks, the blank line and the old total in the
        // middle go, and 10, 1 and 5 minutes make 16.
        QTest::newRow("blanks, a blank line and a total in the middle")
            << "  " + session(10) + "\nTOTAL: 00:10:00\n" + session(1).trimmed() + " \n"
            << session(10) + session(1) + added + "TOTAL: 00:16:00\n";
        // The byte-order mark is dropped and the CR line ends become LF; 10, 2 and 5 minutes make
        // 17.
        QTest::newRow("CR line ends and a byte-order mark")
            << "\xEF\xBB\xBF" + session(10).trimmed() + "\r" + session(2).trimmed() + "\r"
            << session(10) + session(2) + added + "TOTAL: 00:17:00\n";
        // The recovered session counts with its 1 minute. The note and the line with the
        // unreadable duration are kept word for word but add nothing, so with the 5 new minutes
        // the total is 6.
        QTest::newRow("a recovered session, a note and an unreadable duration")
            << session_line("01-02-25 10:00:00", "01-02-25 11:00:00", "00:01:00", true).toUtf8() +
                   "\na note TIME:00:02:00\nx | y | TIME: abc\n"
            << session_line("01-02-25 10:00:00", "01-02-25 11:00:00", "00:01:00", true).toUtf8() +
                   "\na note TIME:00:02:00\nx | y | TIME: abc\n" + added + "TOTAL: 00:06:00\n";
    }

    void the_append_gives_what_a_fresh_reading_gives() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        const QString path = log_path(dir, "a");
        if (before != "<none>")
            write_bytes(path, before);
        // The line is passed without its line end; the expected bytes show that the append
        // supplies one.
        const LogFigures written = append_session_line(path, session(5).trimmed());
        QCOMPARE(read_bytes(path), after);
        // The log is the only one in the folder, so the folder's total and session count are its
        // own and can stand beside the figures the append returned.
        const LogFigures fresh{plain_total_all_logs(dir.path()), plain_total(path),
                               plain_counts(dir.path()).total_sessions};
        QCOMPARE(written, fresh);
    }

    // The tick asks each entry once for both what it is and its identity; it must find the
    // same logs as the ordinary listing.
    void the_walk_finds_the_logs_the_listing_finds() {
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        write_bytes(log_path(dir, "a"), session(1));
        // The minutes are 1, 2, 4, 8 and 16, so a file wrongly taken or left out moves the total
        // by an amount of its own.
        write_bytes(dir.filePath(".hidden.txt"), session(2));
        write_bytes(dir.filePath("Work.TXT"), session(4));
        write_bytes(dir.filePath("notes.md"), session(8));
        write_bytes(dir.filePath("Work.txt.Ab12Cd"), session(16));
        QVERIFY(dir.mkdir("folder.txt"));
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(log_path(dir, "a"), log_path(dir, "link")));
        // Of the five links the one above leads to a regular file. The others lead to nothing, to
        // a folder, to a device and back to itself, and must be handled without an error that
        // stops the walk.
        QVERIFY(QFile::link(dir.filePath("nothing"), log_path(dir, "dangling")));
        QVERIFY(QFile::link(dir.filePath("folder.txt"), log_path(dir, "to folder")));
        QVERIFY(QFile::link("/dev/null", log_path(dir, "device")));
        QVERIFY(QFile::link(log_path(dir, "loop"), log_path(dir, "loop")));
#endif
        LogCache cache;
        // Compares the figures first; the names found are compared further down.
        QCOMPARE(cached_reading(dir, cache), fresh_reading(dir));
        const auto files = regular_files_in(dir.path(), QLatin1String(".txt"));
#ifdef Q_OS_WIN
        // The walk gives no result at all on Windows, which is different from an empty list of
        // files.
        QVERIFY(!files);
        QSKIP("Windows lists the ordinary way");
#endif
        QVERIFY(files);
        QStringList walked;
        for (const IdentifiedFile& file : *files) {
            // The walk must deliver the identity along with the path, so that no second question
            // per file is needed.
            QVERIFY(file.identity);
            walked << file.path;
        }
        // A folder's entries come in no fixed order, so both lists are sorted before they are
        // compared.
        walked.sort();
        QStringList listed = list_log_files(dir.path());
        listed.sort();
        QCOMPARE(walked, listed);
    }

    // One case of the switch per kind of edit.
    // NOLINTNEXTLINE(readability-function-cognitive-complexity)
    void random_edits_never_show_a_stale_result() {
        // The seed is fixed, so a failure can be met again by running the test once more. The
        // generator's numbers are laid down by the C++ standard.
        std::mt19937 random(1512);
        // Gives 0 to n - 1, so n must be above zero.
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        // Few times, so that two versions of a file often carry the same one.
        const QDateTime times[] = {OLD, OLD.addSecs(-1), OLD.addSecs(-7200)};
        const auto text = [&] {
            QByteArray bytes;
            // Up to four lines, and none at all in about one case of five. About one line in six
            // is a note or has an unreadable duration, the rest are sessions.
            for (int i = pick(5); i > 0; --i) {
                if (pick(6) == 0)
                    bytes += pick(2) ? "a note TIME: 00:01:00\n" : "x | y | TIME: abc\n";
                else
                    bytes += session(1 + pick(50), 1 + pick(28));
            }
            return bytes;
        };
        // One cache lives through all 400 steps, so figures kept from many steps before can still
        // come up wrongly.
        LogCache cache = cache_of_old_logs();
        qint64 uses = 0;
        for (int step = 0; step < 400; ++step) {
            const QString& name = NAMES[pick(int(NAMES.size()))];
            const QString path = log_path(dir, name);
            // isFile follows links, so a link to a target counts as a file here, and writing to it
            // changes the target.
            const bool is_file = QFileInfo(path).isFile();
            QString edit;
            // The numbers run from 0 to 8. Without a case of its own a number goes to the default:
            // 8, and also 7 where links are not tried.
            switch (pick(9)) {
            case 0:
                edit = "append";
                if (is_file) {
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::Append));
                    file.write(text());
                }
                break;
            case 1: {
                edit = "same-size rewrite";
                QByteArray bytes = read_bytes(path);
                if (!is_file || bytes.isEmpty())
                    break;
                // Noted before the write, so that half of the rewrites can put it back and hide
                // behind the old size and time.
                const QDateTime was = modified(path);
                // Visits each colon and, one time in three, replaces the digit before it: 00:10:00
                // may become 00:17:00. The digit check leaves the E of TIME: alone. The loop ends
                // when indexOf gives -1, and i above 0 keeps i - 1 inside the array. A time may
                // turn invalid; both readers must then still agree.
                for (qsizetype i = bytes.indexOf(':'); i > 0; i = bytes.indexOf(':', i + 1))
                    if (pick(3) == 0 && bytes[i - 1] >= '0' && bytes[i - 1] <= '9')
                        bytes[i - 1] = char('0' + pick(10));
                write_in_place(path, bytes);
                if (pick(2))
                    set_modified(path, was);
                break;
            }
            case 2:
                edit = "truncate";
                // Half the size usually falls inside a line, so the last line is often a broken
                // one.
                if (is_file)
                    QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
                break;
            case 3:
                edit = "replace by rename";
                // A file cannot be renamed over a folder, so the step does nothing when an earlier
                // one made a folder of this name.
                if (!QFileInfo(path).isDir())
                    replace_by_rename(path, text(), times[pick(3)]);
                break;
            case 4:
                edit = "remove";
                // A folder needs rmdir, and it is empty because nothing is put into it. For a link
                // the other branch removes the link and leaves its target.
                if (QFileInfo(path).isDir())
                    QVERIFY(dir.rmdir(name + ".txt"));
                else
                    QFile::remove(path);
                break;
            case 5:
                edit = "folder named like the log";
                if (!QFileInfo::exists(path))
                    QVERIFY(dir.mkdir(name + ".txt"));
                break;
            case 6:
                edit = "program's append";
                // A log that does not exist is made by the append, so a folder of that name is the
                // only obstacle.
                if (!QFileInfo(path).isDir()) {
                    append_session_line(path, session(1 + pick(9)).trimmed());
                    set_log_read_only(path);
                }
                break;
#ifdef Q_OS_UNIX
            case 7: {
                edit = "link retargeted";
                if (QFileInfo(path).isDir())
                    break;
                // There are just two targets, so two logs may lead to the same file and one edit
                // then changes both. A target is filled at first use and keeps what later edits
                // make of it.
                const QString target = dir.filePath(QStringLiteral("target%1.dat").arg(pick(2)));
                if (!QFileInfo::exists(target))
                    write_bytes(target, text());
                QFile::remove(path);
                QVERIFY(QFile::link(target, path));
                break;
            }
#endif
            // No edit, though the time may still be set below: the answers must stay right when
            // the content did not change.
            default:
                edit = "nothing";
                break;
            }
            // Mostly old times, so that the kept figures are trusted and the identity must tell.
            if (QFileInfo(path).isFile() && pick(5) != 0)
                set_modified(path, times[pick(3)]);

            // The fresh reading comes first and sets the standard; the cache is asked about the
            // same state of the folder right after it.
            const QStringList fresh = fresh_reading(dir);
            const QStringList cached = cached_reading(dir, cache);
            // Two questions over up to 4 logs and one for each of the 4 names make 12 a step, or
            // 4800 in 400 steps. The check at the end allows fewer than 1600 files read.
            uses += 2 * 4 + NAMES.size();
            if (cached != fresh)
                QFAIL(qPrintable(QStringLiteral("step %1, %2 of %3:\n  cached %4\n  fresh  %5")
                                     .arg(step)
                                     .arg(edit, name, cached.join(" | "), fresh.join(" | "))));
            // Every tenth step also compares the whole-folder reading, from the same cache, so its
            // entries mix with those of the single questions.
            if (step % 10 == 0)
                QCOMPARE(folder_reading(dir, cache), fresh_folder_reading(dir));
        }
        // Most uses were answered from memory, so the equalities above are the cache's.
        QVERIFY2(cache.files_read() < uses / 3, qPrintable(QString::number(cache.files_read())));
    }
};

QTEST_GUILESS_MAIN(TestLogCache)
#include "support/reference_readers.h"
#include "test_log_cache.moc"
