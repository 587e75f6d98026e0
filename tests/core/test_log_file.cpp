// One log file on disk: its total, the append and rewrite, the read-only bits.
#include "log_file.h"
#include "log_store_error.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using pellomar::test::fresh_total;
using pellomar::test::plain_total;
using pellomar::test::read_bytes;
using pellomar::test::write_bytes;

namespace {
// Stands for "no file at all" in the data rows, which is a different case from an empty file.
// put() compares against it and then writes nothing.
const QByteArray MISSING = "<missing>";
// Exactly one hour long, so an expected total after the append is the old total plus 3600 seconds.
const QString NEW_LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 15:00:00 | TIME: 01:00:00");
} // namespace

// Every test works on the same path in one temporary folder: put() lays down the starting bytes,
// the function under test runs, and the file is read back. This relies on cleanup removing the log
// after each test and each data row.
class TestLogFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath("Work.txt"); }
    void put(const QByteArray& bytes) {
        if (bytes != MISSING)
            write_bytes(path(), bytes);
    }

  private slots:
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() {
        if (QFile::exists(path())) {
            // An append leaves the log read-only, and Windows refuses to delete such a file, so
            // the owner's write bit is given back first.
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(path());
        }
    }

    void calculate_total_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("total");
        QTest::newRow("a missing file totals 0") << MISSING << qint64(0);
        // 300 and 60 seconds make 360. The total line below them says six minutes as well and must
        // not be added on top.
        QTest::newRow("an ordinary and a recovered session add up")
            << QByteArray("a | b | TIME: 00:05:00\n"
                          "a | b | TIME: 00:01:00 | Recovered session\nTOTAL: 00:06:00\n")
            << qint64(360);
        QTest::newRow("a day-long duration adds a day")
            << QByteArray("a | b | TIME: 1d 00:00:00\n") << qint64(86400);
        // A duration that cannot be read does not stop the count: the next line still gives its 9
        // seconds.
        QTest::newRow("an unreadable duration adds nothing")
            << QByteArray("a | b | TIME: abc\na | b | TIME: 00:00:09\n") << qint64(9);
        QTest::newRow("TIME: without its blank does not count in its own log")
            << QByteArray("a | b | TIME:00:05:00\n") << qint64(0);
        QTest::newRow("the total line is never counted")
            << QByteArray("TOTAL: 05:00:00\n") << qint64(0);
        // "TIME:x" has no blank after the colon and is passed over, so the search goes on to the 3
        // seconds behind it.
        QTest::newRow("the first TIME: with a blank is the one read")
            << QByteArray("TIME:x | TIME: 00:00:03\n") << qint64(3);
        // 10 + 20 + 30 seconds. If a lone CR did not end a line, the first two sessions would be
        // one line and a duration would be lost.
        QTest::newRow("CR, CR LF and a last line without a line end")
            << QByteArray("x TIME: 00:00:10\rx TIME: 00:00:20\r\nx TIME: 00:00:30") << qint64(60);
        QTest::newRow("a byte-order mark and a line that is not UTF-8")
            << QByteArray("\xEF\xBB\xBF\xFF\xFE | b | TIME: 00:00:05\n") << qint64(5);
    }
    void calculate_total() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, total);
        put(content);
        // Two separate readers have to agree on each row, so a change in how one of them reads
        // lines or durations shows up here.
        QCOMPARE(fresh_total(path()), total);
        QCOMPARE(plain_total(path()), total);
    }

    void append_session_line_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray added = NEW_LINE.toUtf8() + "\n";
        QTest::newRow("a new log holds the session and its total")
            << MISSING << added + "TOTAL: 01:00:00\n";
        QTest::newRow("the session lands after the old lines and the total is renewed")
            << QByteArray("a | b | TIME: 00:05:00\nTOTAL: 00:05:00\n")
            << "a | b | TIME: 00:05:00\n" + added + "TOTAL: 01:05:00\n";
        // Total lines are dropped wherever they stand, the indented one too, and their values play
        // no part: only the new hour is counted.
        QTest::newRow("several total lines end as exactly one, the last")
            << QByteArray("TOTAL: 1\nTOTAL: 2\n  TOTAL: 3\n") << added + "TOTAL: 01:00:00\n";
        QTest::newRow("lines come back trimmed and blank lines disappear")
            << QByteArray("  note by hand \t\n\n   \na | b | TIME: 00:00:01  \n")
            << "note by hand\na | b | TIME: 00:00:01\n" + added + "TOTAL: 01:00:01\n";
        QTest::newRow("a last line without a line end stays a line of its own")
            << QByteArray("note") << "note\n" + added + "TOTAL: 01:00:00\n";
        // The old total is the unfinished last line here. The new session must neither be glued to
        // it nor leave it standing, and 2 seconds plus one hour are written.
        QTest::newRow("an old total without a line end is replaced, not joined")
            << QByteArray("a | b | TIME: 00:00:02\nTOTAL: 00:00:02")
            << "a | b | TIME: 00:00:02\n" + added + "TOTAL: 01:00:02\n";
        QTest::newRow("CR and CR LF line ends are read as line ends")
            << QByteArray("one\rtwo\r\nthree\n")
            << "one\ntwo\nthree\n" + added + "TOTAL: 01:00:00\n";
        QTest::newRow("a byte-order mark is not written back")
            << QByteArray("\xEF\xBB\xBFnote\n") << "note\n" + added + "TOTAL: 01:00:00\n";
        // Decoding the line to text and encoding it again would replace the bytes E9 and FF, so
        // the old lines have to be carried over as bytes. Its 4 seconds still count.
        QTest::newRow("a line that is not UTF-8 is kept byte for byte")
            << QByteArray("caf\xE9 | \xFF | TIME: 00:00:04\n")
            << QByteArray("caf\xE9 | \xFF | TIME: 00:00:04\n") + added + "TOTAL: 01:00:04\n";
        // NEW_LINE adds 1 hour: 106751991167300d 15:30:07 is the largest number of seconds.
        QTest::newRow("a total near the end of the range is written to the second")
            << QByteArray("a | b | TIME: 106751991167300d 14:30:06\n")
            << "a | b | TIME: 106751991167300d 14:30:06\n" + added +
                   "TOTAL: 106751991167300d 15:30:06\n";
        // The old total is only 7 seconds below the largest number, so adding 3600 would overflow.
        // The words are written in place of a wrapped or clipped number.
        QTest::newRow("a total past the range is written as too large, not as a smaller one")
            << QByteArray("a | b | TIME: 106751991167300d 15:30:00\n")
            << "a | b | TIME: 106751991167300d 15:30:00\n" + added + "TOTAL: too large to show\n";
        // The line counts as minus five hours, and with the new hour the sum is minus four. A sum
        // below zero is shown as zero, while the line itself stays as it was.
        QTest::newRow("a negative total is written as 00:00:00")
            << QByteArray("a | b | TIME: -5:00:00\n")
            << "a | b | TIME: -5:00:00\n" + added + "TOTAL: 00:00:00\n";
    }
    void append_session_line() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        put(before);
        // The namespace has to be written out: inside the class the plain name finds the test slot
        // of the same name.
        pellomar::append_session_line(path(), NEW_LINE);
        QCOMPARE(read_bytes(path()), after);
    }

    void write_total_to_file_rewrites_without_adding() {
        // The 99 hours are deliberately wrong: the rewrite must count the session lines afresh and
        // not trust the stored total.
        put("TOTAL: 99:00:00\n  x | y | TIME: 00:00:30  \n\n");
        test::write_total_to_file(path());
        QCOMPARE(read_bytes(path()), QByteArray("x | y | TIME: 00:00:30\nTOTAL: 00:00:30\n"));
        QFile::remove(path());
        // With no log there is nothing to rewrite, so the call throws, and it must not leave a new
        // file behind. An append to a missing log, in contrast, creates it.
        QVERIFY_THROWS_EXCEPTION(LogStoreError, test::write_total_to_file(path()));
        QVERIFY(!QFile::exists(path()));
    }

    void two_sessions_in_the_same_second_are_two_lines() {
        pellomar::append_session_line(path(), NEW_LINE);
        // The append does not look for duplicates: the identical line is stored again and counted
        // again, which makes two hours.
        pellomar::append_session_line(path(), NEW_LINE);
        const QByteArray line = NEW_LINE.toUtf8() + "\n";
        QCOMPARE(read_bytes(path()), line + line + "TOTAL: 02:00:00\n");
    }

    void read_only_takes_the_write_bits_and_keeps_the_read_bits() {
#ifdef Q_OS_WIN
        QSKIP("Windows has one read-only attribute and no permission bits; test_windows_files "
              "reads the attribute back");
#endif
        put("x\n");
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ReadOther);
        QVERIFY(!is_log_read_only(path()));
        set_log_read_only(path());
        // The mask keeps the owner, group and other bits and leaves out Qt's separate "user" bits,
        // which describe the current user and would differ with who runs the test.
        QCOMPARE(QFile::permissions(path()) & 0x7077,
                 QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(is_log_read_only(path()));
        clear_log_read_only(path());
        // Clearing is not an exact undo: the owner can write again, but the group, which could
        // write at the start, does not get that bit back.
        QCOMPARE(QFile::permissions(path()) & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(!is_log_read_only(path()));
    }

    void the_append_leaves_the_log_read_only_and_as_readable_as_it_was() {
        put("a | b | TIME: 00:00:01\n");
        QVERIFY(
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // As the system keeps them: Windows has only the read-only attribute.
        const QFileDevice::Permissions before = QFile::permissions(path());
        const QFileDevice::Permissions write =
            QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        pellomar::append_session_line(path(), NEW_LINE);
        // Whatever could be read before can still be read, and no write bit is left. The test
        // never calls set_log_read_only itself, so the append has to do this.
        QCOMPARE(QFile::permissions(path()) & 0x7077, before & 0x7077 & ~write);
        QVERIFY(is_log_read_only(path()));
        QCOMPARE(fresh_total(path()), qint64(3601));
    }

    void read_only_of_a_missing_file_is_an_error() {
        // Asking about a missing file is answered with false, while changing its bits throws.
        QVERIFY(!is_log_read_only(path()));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, set_log_read_only(path()));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, clear_log_read_only(path()));
    }

    void a_named_log_that_cannot_be_read_is_an_error() {
        // A folder under the log's name exists but cannot be read as a file, even by root, whom
        // permission bits would not stop. Unlike a missing log, it must not pass as a total of 0.
        QVERIFY(QDir(dir.path()).mkdir("Work.txt"));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, fresh_total(path()));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, pellomar::append_session_line(path(), NEW_LINE));
        // Removed here because cleanup deletes files only, and a folder left under this name would
        // be in the way of later tests.
        QVERIFY(QDir(dir.path()).rmdir("Work.txt"));
    }

    // Recovery's "already in the log": a stored session line, as the session reader reads it,
    // with the same start and a written stop no earlier.
    void log_covers_session_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("covered");
        const QByteArray start = "05-03-25 14:07:09";
        QTest::newRow("a missing file covers nothing") << MISSING << false;
        QTest::newRow("the same session") << start + " | 05-03-25 15:12:09 | TIME: 01:05:00\n"
                                          << true;
        QTest::newRow("a later stop, recovered")
            << start + " | 05-03-25 15:12:40 | TIME: 01:05:31 | Recovered session\n"
            << true;
        // The rows are asked about a stop at 15:12:09. One second earlier is already too early,
        // since the stored line would lack the session's last second.
        QTest::newRow("an earlier stop") << start + " | 05-03-25 15:12:08 | TIME: 01:04:59\n"
                                         << false;
        QTest::newRow("another start")
            << QByteArray("05-03-25 14:07:08 | 05-03-25 16:00:00 | TIME: 01:52:52\n") << false;
        // The extra 0 makes the field "14:07:090", which a comparison of beginnings would accept.
        // The start has to match as a whole field.
        QTest::newRow("a start that only begins the same")
            << start + "0 | 05-03-25 16:00:00 | TIME: 01:52:52\n"
            << false;
        QTest::newRow("fields without blanks around the bars")
            << "  " + start + "|05-03-25 15:12:09|TIME: 01:05:00  \r\n"
            << true;
        QTest::newRow("a line without TIME: is no session")
            << start + " | 05-03-25 15:12:09 | 01:05:00\n"
            << false;
        // Day and month lack their leading zeros, so the stop is not read as a time and the line
        // covers nothing, although the start matches.
        QTest::newRow("a stop not in the written form")
            << start + " | 5-3-25 15:12:09 | TIME: 01:05:00\n"
            << false;
    }
    void log_covers_session() {
        QFETCH(QByteArray, content);
        QFETCH(bool, covered);
        put(content);
        QCOMPARE(pellomar::log_covers_session(path(), "05-03-25 14:07:09", "05-03-25 15:12:09"),
                 covered);
    }

    void log_contains_line_matches_whole_lines_only() {
        QVERIFY(!test::log_contains_line(path(), NEW_LINE));
        // Blanks around the line, a CR LF and a last line without a line end must not hinder a
        // match, whereas the first 20 characters alone must not count as one.
        put("  " + NEW_LINE.toUtf8() + " \r\nTOTAL: 01:00:00");
        QVERIFY(test::log_contains_line(path(), NEW_LINE));
        QVERIFY(test::log_contains_line(path(), QStringLiteral("TOTAL: 01:00:00")));
        QVERIFY(!test::log_contains_line(path(), NEW_LINE.left(20)));
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "support/fresh_reading.h"
#include "support/reference_readers.h"
#include "test_log_file.moc"
