// The one reading of a session line, held against the table and the totals that read the same
// lines, and the time stamps as the table reads them.
#include "log_file.h"
#include "log_scan.h"
#include "session_line.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using pellomar::test::fresh_total;

// Checks what read_session_line makes of one line, then writes that line to a file and asks
// fresh_total and load_table_entries about it, so that the readings cannot drift apart. The three
// expected durations may differ for one line: "table" is what the table shows, "own" what the
// log's own total adds, "all" what the total of all logs adds. A second data table drives
// read_stamp by itself. The metatype declared here lets an optional number of seconds travel
// through the data columns.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestSessionLine : public QObject {
    Q_OBJECT

  private slots:
    // In rows where "session" is false the later columns are fillers, as fields() returns before
    // it fetches them.
    void fields_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<std::optional<qint64>>("table");
        QTest::addColumn<qint64>("own");
        QTest::addColumn<qint64>("all");
        QTest::addColumn<bool>("recovered");
        const std::optional<qint64> none;
        QTest::newRow("the program's own line")
            << QByteArray("01-02-26 09:00:00 | 01-02-26 10:00:00 | TIME: 01:00:00") << true
            << QByteArray("01-02-26 09:00:00") << QByteArray("01-02-26 10:00:00")
            << std::optional<qint64>(3600) << qint64(3600) << qint64(3600) << false;
        // The fields "a" and "b" are no time stamps: reading a line does not check what its start
        // and stop say.
        QTest::newRow("a recovered line counts and is marked")
            << QByteArray("a | b | TIME: 00:01:00 | Recovered session") << true << QByteArray("a")
            << QByteArray("b") << std::optional<qint64>(60) << qint64(60) << qint64(60) << true;
        // The log's own total needs the blank after "TIME:", the other two readings do not. So 5 *
        // 60 = 300 appears twice and "own" stays 0. The fields come back without the blanks around
        // them.
        QTest::newRow("no blank after the marker counts only in the total of all logs")
            << QByteArray(" a |  b  | TIME:00:05:00") << true << QByteArray("a") << QByteArray("b")
            << std::optional<qint64>(300) << qint64(0) << qint64(300) << false;
        QTest::newRow("a hand-made 90s shows in the table but adds nothing")
            << QByteArray("a | b | TIME: 90s") << true << QByteArray("a") << QByteArray("b")
            << std::optional<qint64>(90) << qint64(0) << qint64(0) << false;
        // The parts need not have two digits: 1 * 3600 + 2 * 60 + 3 = 3723.
        QTest::newRow("1:2:3 reads everywhere")
            << QByteArray("a | b | TIME: 1:2:3") << true << QByteArray("a") << QByteArray("b")
            << std::optional<qint64>(3723) << qint64(3723) << qint64(3723) << false;
        // The session is read with its fields, yet without a table duration load_table_entries
        // gives no entry for it.
        QTest::newRow("an unreadable duration is still a session")
            << QByteArray("a | b | TIME: soon") << true << QByteArray("a") << QByteArray("b")
            << none << qint64(0) << qint64(0) << false;
        // Start and stop need two bars. The totals look at the duration alone, so they add the 10
        // seconds that the table cannot show.
        QTest::newRow("a line with one bar has no fields but counts in the totals")
            << QByteArray("a | TIME: 00:00:10") << true << QByteArray() << QByteArray() << none
            << qint64(10) << qint64(10) << false;
        // Taking this line for a session would count the log's time twice.
        QTest::newRow("the total line is no session")
            << QByteArray("TOTAL: 01:00:00") << false << QByteArray() << QByteArray() << none
            << qint64(0) << qint64(0) << false;
        QTest::newRow("a note is no session")
            << QByteArray("met Acme about the invoice") << false << QByteArray() << QByteArray()
            << none << qint64(0) << qint64(0) << false;
    }
    void fields() {
        QFETCH(QByteArray, line);
        QFETCH(bool, session);
        const std::optional<SessionLine> read = read_session_line(line);
        // A failed QCOMPARE leaves the test at once, so past this point "read" agrees with the
        // expected answer.
        QCOMPARE(read.has_value(), session);
        if (!read)
            return;
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, stop);
        QFETCH(std::optional<qint64>, table);
        QFETCH(qint64, own);
        QFETCH(qint64, all);
        QFETCH(bool, recovered);
        QCOMPARE(read->start.toByteArray(), start);
        QCOMPARE(read->stop.toByteArray(), stop);
        QCOMPARE(read->table_seconds, table);
        QCOMPARE(read->own_seconds, own);
        QCOMPARE(read->all_seconds, all);
        QCOMPARE(read->recovered, recovered);

        // The same line as the table and the log's total read it from a file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        // No total line is written, so the sum below has to come from the session line itself.
        test::write_bytes(path, line + "\n");
        QCOMPARE(fresh_total(path), own);
        const std::vector<TableEntry> entries = load_table_entries(dir.path(), "log");
        // An entry needs both a readable duration and the two fields. One of them missing gives an
        // empty list, not an entry with gaps.
        QCOMPARE(entries.size(), size_t(table && read->has_fields ? 1 : 0));
        if (!entries.empty()) {
            QCOMPARE(entries[0].start.toUtf8(), start);
            // The entry holds the duration written afresh and not the file's text: 90s comes back
            // as 00:01:30. Reading *table is allowed here, since the size check above lets an
            // entry through only with a duration.
            QCOMPARE(entries[0].duration, format_time(double(*table)));
        }
    }

    // An invalid QDate marks text that read_stamp must refuse; the time beside it is then not
    // looked at.
    void stamps_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("the written form")
            << QByteArray("29-02-24 23:59:58") << QDate(2024, 2, 29) << QTime(23, 59, 58);
        // The day comes before the month, so 1-2-26 is the first of February, and the year 26
        // means 2026.
        QTest::newRow("one-digit numbers and a tab")
            << QByteArray("1-2-26\t3:04:05") << QDate(2026, 2, 1) << QTime(3, 4, 5);
        // The numbers are each in range, but 2025 has no 29 February, so the date has to be
        // checked as a whole.
        QTest::newRow("a leap day of a year without one")
            << QByteArray("29-02-25 10:00:00") << QDate() << QTime();
        QTest::newRow("hour 24") << QByteArray("01-01-26 24:00:00") << QDate() << QTime();
        QTest::newRow("a four-digit year")
            << QByteArray("01-01-2026 10:00:00") << QDate() << QTime();
        // The stamp must fill the whole text; a valid beginning is not enough.
        QTest::newRow("trailing text") << QByteArray("01-01-26 10:00:00x") << QDate() << QTime();
    }
    void stamps() {
        QFETCH(QByteArray, text);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const std::optional<Stamp> stamp = read_stamp(text);
        QCOMPARE(stamp.has_value(), date.isValid());
        if (stamp) {
            QCOMPARE(stamp->date, date);
            QCOMPARE(stamp->time, time);
        }
    }
};

QTEST_GUILESS_MAIN(TestSessionLine)
#include "test_session_line.moc"
