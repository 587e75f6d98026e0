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

// Each line is given with the values it should yield, parsed by read_session_line, then written to
// a temporary log and read again by the totals and the table. Both readings are held to the same
// expectation, so a change to one reader that the other does not share makes a case fail. Lines
// with notes are compared with their bare twins in a second folder. Notes are also followed from
// typed text to the stored field and back, and read_stamp is tried on its own.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestSessionLine : public QObject {
    Q_OBJECT

  private slots:
    void fields_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("stop");
        // Seconds as the table reads them. No value means an unreadable duration, which is not the
        // same as zero.
        QTest::addColumn<std::optional<qint64>>("table");
        // Seconds the line adds to the total of its own log, also checked against the file.
        QTest::addColumn<qint64>("own");
        // Seconds the line adds to the total over all logs. That reading is more lenient, so it
        // can be larger than the log's own.
        QTest::addColumn<qint64>("all");
        QTest::addColumn<bool>("recovered");
        const std::optional<qint64> none;
        QTest::newRow("the program's own line")
            << QByteArray("01-02-26 09:00:00 | 01-02-26 10:00:00 | TIME: 01:00:00") << true
            << QByteArray("01-02-26 09:00:00") << QByteArray("01-02-26 10:00:00")
            << std::optional<qint64>(3600) << qint64(3600) << qint64(3600) << false;
        // The stamps are plain letters here: reading a line does not require them to be valid
        // times.
        QTest::newRow("a recovered line counts and is marked")
            << QByteArray("a | b | TIME: 00:01:00 | Recovered session") << true << QByteArray("a")
            << QByteArray("b") << std::optional<qint64>(60) << qint64(60) << qint64(60) << true;
        // Without the blank after "TIME:" the log's own total adds 0, while the table and the
        // overall total read 300 seconds. The loose blanks around a and b are trimmed off the
        // fields.
        QTest::newRow("no blank after the marker counts only in the total of all logs")
            << QByteArray(" a |  b  | TIME:00:05:00") << true << QByteArray("a") << QByteArray("b")
            << std::optional<qint64>(300) << qint64(0) << qint64(300) << false;
        // The table accepts this form as 90 seconds and both totals count 0, so what is shown and
        // what is summed differ on purpose.
        QTest::newRow("a hand-made 90s shows in the table but adds nothing")
            << QByteArray("a | b | TIME: 90s") << true << QByteArray("a") << QByteArray("b")
            << std::optional<qint64>(90) << qint64(0) << qint64(0) << false;
        // One hour, two minutes and three seconds: 3600 + 120 + 3 = 3723.
        QTest::newRow("1:2:3 reads everywhere")
            << QByteArray("a | b | TIME: 1:2:3") << true << QByteArray("a") << QByteArray("b")
            << std::optional<qint64>(3723) << qint64(3723) << qint64(3723) << false;
        // It counts as a session because of its shape. Having no seconds for the table, it gives
        // no row there, and it adds nothing to the totals.
        QTest::newRow("an unreadable duration is still a session")
            << QByteArray("a | b | TIME: soon") << true << QByteArray("a") << QByteArray("b")
            << none << qint64(0) << qint64(0) << false;
        // One bar is too few to separate start, stop and duration, so start and stop stay empty
        // and the table shows no row. The totals look for the duration alone and still find 10
        // seconds.
        QTest::newRow("a line with one bar has no fields but counts in the totals")
            << QByteArray("a | TIME: 00:00:10") << true << QByteArray() << QByteArray() << none
            << qint64(10) << qint64(10) << false;
        // For lines that are no session the values after false are placeholders; the test returns
        // before it fetches them.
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
        QCOMPARE(read.has_value(), session);
        // Nothing below applies to a line that is no session, and the optional must not be
        // dereferenced without a value.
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
        test::write_bytes(path, line + "\n");
        QCOMPARE(fresh_total(path), own);
        // Asks for the log by its file name without ".txt", as it was written above.
        const std::vector<TableEntry> entries = load_table_entries(dir.path(), "log");
        // A row needs both readable seconds and the separate fields; if either is missing the
        // table stays empty.
        QCOMPARE(entries.size(), size_t(table && read->has_fields ? 1 : 0));
        if (!entries.empty()) {
            QCOMPARE(entries[0].start.toUtf8(), start);
            // The table shows the formatted form and not the text of the line: 90s appears as
            // format_time gives it for 90 seconds.
            QCOMPARE(entries[0].duration, format_time(double(*table)));
        }
    }

    // A note changes what no reader of the session sees: the same lines without their notes
    // give the same totals, counts, table and recovery check.
    void notes_data() {
        QTest::addColumn<QByteArray>("bare");
        // Everything after the duration, starting with the blank before the bar. Joined to the
        // bare line it gives the full one.
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<bool>("recovered");
        const QByteArray bare("01-02-26 09:00:00 | 01-02-26 10:00:00 | TIME: 01:00:00");
        QTest::newRow("a plain note") << bare << QByteArray(" | Note: invoice for Acme")
                                      << QByteArray("invoice for Acme") << false;
        // The note runs from its marker to the end of the line. The words "Recovered session"
        // inside it are therefore text, and the line is not marked as recovered.
        QTest::newRow("a bar in the note is the note's")
            << bare << QByteArray(" | Note: a | b | Recovered session")
            << QByteArray("a | b | Recovered session") << false;
        // A reader that searched the whole line for "TIME:" would add five hours, or a day, to the
        // totals.
        QTest::newRow("TIME: in the note adds nothing")
            << bare << QByteArray(" | Note: TIME: 05:00:00 TIME: 1d 00:00:00")
            << QByteArray("TIME: 05:00:00 TIME: 1d 00:00:00") << false;
        // The note reads as empty, yet the tail still holds the marker and its blanks as written.
        QTest::newRow("an empty note is none")
            << bare << QByteArray(" | Note:   ") << QByteArray() << false;
        QTest::newRow("500 characters") << bare << QByteArray(" | Note: ") + QByteArray(500, 'x')
                                        << QByteArray(500, 'x') << false;
        // The mark comes before the note, so it is a field of its own and counts, unlike the same
        // words inside a note.
        QTest::newRow("a recovered line with a note")
            << bare << QByteArray(" | Recovered session | Note: forgot STOP")
            << QByteArray("forgot STOP") << true;
        QTest::newRow("a hand-written field is no note")
            << bare << QByteArray(" | billed") << QByteArray() << false;
    }
    void notes() {
        QFETCH(QByteArray, bare);
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, note);
        QFETCH(bool, recovered);
        const QByteArray line = bare + tail;
        QCOMPARE(session_note(line).toByteArray(), note);
        const std::optional<SessionLine> read = read_session_line(line);
        QVERIFY(read);
        QCOMPARE(read->note.toByteArray(), note);
        QCOMPARE(read->recovered, recovered);
        // The tail must come back byte for byte, because an edit copies it behind the new
        // duration.
        QCOMPARE(session_line_tail(line).toByteArray(), tail);

        QTemporaryDir with;
        QTemporaryDir without;
        // A second session next to the one under test, so the totals and counts cover more than
        // one line: 30 minutes and one hour make the 01:30:00 written below.
        const QByteArray other("02-02-26 09:00:00 | 02-02-26 09:30:00 | TIME: 00:30:00\n");
        test::write_bytes(with.filePath("log.txt"), other + line + "\nTOTAL: 01:30:00\n");
        test::write_bytes(without.filePath("log.txt"), other + bare + "\nTOTAL: 01:30:00\n");
        // The twin without the note gives the expected value, so no number has to be spelled out
        // for each case.
        QCOMPARE(fresh_total(with.filePath("log.txt")), fresh_total(without.filePath("log.txt")));
        QCOMPARE(test::fresh_total_all_logs(with.path()),
                 test::fresh_total_all_logs(without.path()));
        QCOMPARE(test::fresh_counts(with.path()).total_sessions,
                 test::fresh_counts(without.path()).total_sessions);
        QCOMPARE(load_table_entries(with.path(), "log"), load_table_entries(without.path(), "log"));
        // Asks whether the log already holds the session with these two stamps. A note behind it
        // must not hide it, or the session would look as if it had never been logged.
        QCOMPARE(
            log_covers_session(with.filePath("log.txt"), "01-02-26 09:00:00", "01-02-26 10:00:00"),
            true);
    }

    void notes_are_stored_as_one_line_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // CR LF counts as one break and gives one blank, as a lone LF or a lone CR does.
        QTest::newRow("line breaks become blanks")
            << QStringLiteral("met\r\nAcme\nabout\rit") << QStringLiteral("met Acme about it");
        QTest::newRow("blanks around go")
            << QStringLiteral("  \t call  ") << QStringLiteral("call");
        QTest::newRow("a bar stays") << QStringLiteral("a | b") << QStringLiteral("a | b");
        // This emoji takes two UTF-16 units, so 500 of them are 1000 QChars. Cutting by QString
        // length would keep 250.
        QTest::newRow("cut at 500 characters, an emoji counting once")
            << QStringLiteral("📝").repeated(501) << QStringLiteral("📝").repeated(500);
        // Nothing is left after trimming, and such a note is stored as no field at all.
        QTest::newRow("only blanks is no note") << QStringLiteral(" \n ") << QString();
    }
    void notes_are_stored_as_one_line() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(normalized_note(typed), stored);
        // Gets the text as typed, so session_line has to normalise it on its own.
        const QString line = session_line("a", "b", "00:00:01", false, typed);
        QCOMPARE(QString::fromUtf8(session_note(line.toUtf8())), stored);
        // With an empty note the line must end at its duration, without a dangling " | Note: ".
        // With any other note it must not end there.
        QCOMPARE(line.endsWith(QStringLiteral(" | TIME: 00:00:01")), stored.isEmpty());
    }

    void stamps_data() {
        QTest::addColumn<QByteArray>("text");
        // An invalid date marks text that must be refused, and the time beside it is then not
        // looked at.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        // 2024 is a leap year, so the 29th of February is accepted. The two-digit 24 is read as
        // 2024.
        QTest::newRow("the written form")
            << QByteArray("29-02-24 23:59:58") << QDate(2024, 2, 29) << QTime(23, 59, 58);
        // Day, month and hour may have one digit, and a tab may stand between date and time.
        QTest::newRow("one-digit numbers and a tab")
            << QByteArray("1-2-26\t3:04:05") << QDate(2026, 2, 1) << QTime(3, 4, 5);
        // The form is right but the day does not exist in 2025, so checking the digits is not
        // enough.
        QTest::newRow("a leap day of a year without one")
            << QByteArray("29-02-25 10:00:00") << QDate() << QTime();
        QTest::newRow("hour 24") << QByteArray("01-01-26 24:00:00") << QDate() << QTime();
        QTest::newRow("a four-digit year")
            << QByteArray("01-01-2026 10:00:00") << QDate() << QTime();
        // The whole text has to be a stamp; one that merely starts like a stamp is refused.
        QTest::newRow("trailing text") << QByteArray("01-01-26 10:00:00x") << QDate() << QTime();
    }
    void stamps() {
        QFETCH(QByteArray, text);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const std::optional<Stamp> stamp = read_stamp(text);
        // Compared before the values, so a refused stamp and an unexpected one both fail here, and
        // the fields are read only when there are any.
        QCOMPARE(stamp.has_value(), date.isValid());
        if (stamp) {
            QCOMPARE(stamp->date, date);
            QCOMPARE(stamp->time, time);
        }
    }
};

// These tests need no window system, so the main function it generates starts a core application
// only.
QTEST_GUILESS_MAIN(TestSessionLine)
#include "test_session_line.moc"
