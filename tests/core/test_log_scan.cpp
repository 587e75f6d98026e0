// The session table's data: which lines become entries, their order, the cut and the two loads.
#include "log_scan.h"
#include "log_store_error.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <random>

using namespace pellomar;
using pellomar::test::order_entries;
using pellomar::test::read_log_entries;
using pellomar::test::write_bytes;

namespace {

using Entries = std::vector<TableEntry>;

// Index 86 gives "30-11-24 23:49:02" and index 87 gives "01-12-24 00:05:39": later in time, yet
// smaller as text. A sort on the text would therefore fail the tests that use these stamps.
QString stamp(int index) {
    // Distinct minutes across days and months, so the text order differs from the time order.
    const QDateTime at = QDateTime(QDate(2024, 11, 30), QTime(0, 0)).addSecs(qint64(index) * 997);
    return at.toString(QStringLiteral("dd-MM-yy HH:mm:ss"));
}

// Builds one session line in the stored form, newline included, so that results can be added
// together into a whole log.
QByteArray line(const QString& start, const QString& stop, const QByteArray& duration) {
    return start.toUtf8() + " | " + stop.toUtf8() + " | TIME: " + duration + "\n";
}

} // namespace

// QtTest calls the private slots; a slot ending in _data fills the table from which the slot
// without that ending fetches its rows. All tests share one temporary folder, so each relies on
// init() for an empty one.
class TestLogScan : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString in(const QString& name) const { return dir.filePath(name); }

  private slots:
    // Runs before every test and also before every data row. Without it, a file written for one
    // row would show up in the next.
    void init() {
        QVERIFY(QDir(dir.path()).removeRecursively());
        // removeRecursively() deletes the folder itself too, so it has to be made again before a
        // test can write into it.
        QVERIFY(QDir().mkpath(dir.path()));
    }

    void only_well_formed_session_lines_become_entries() {
        // The byte order mark stands in a literal of its own because a hex escape takes every hex
        // digit after it: the "01" of the date would otherwise become part of the last escape. The
        // lines cover a lone \r as line end, CRLF, a last line without any line end, blanks around
        // the fields, a fourth field, and "TIME:" outside the third field.
        write_bytes(in("Work.txt"),
                    "\xEF\xBB\xBF"
                    "01-01-25 09:00:00 | 01-01-25 10:00:00 | TIME: 90s\n"
                    "TIME: 00:05:00 but no bar\n"
                    "01-01-25 09:00:00 | 01-01-25 10:00:01 | TIME: abc\n"
                    "a | b\n"
                    "a | b | 00:05:00\n"
                    "TIME: x | b | 00:05:00\n"
                    "TOTAL: 01:00:00\r\n"
                    " \t02-01-25 09:00:00 |02-01-25 10:00:00| TIME: 1:2:3 \r"
                    "03-01-25 09:00:00 | 03-01-25 10:00:00 | TIME: 00:01:00 | Recovered session\r\n"
                    "04-01-25 09:00:00 | 04-01-25 10:00:00 | TIME: 00:00:05 TIME: 9 | x\n"
                    "05-01-25 09:00:00 | 05-01-25 10:00:00 | TIME: 1d 02:03:04");
        // Durations come back in one form: 90s as 00:01:30 and 1:2:3 as 01:02:03. Where "TIME:"
        // occurs twice in the third field, the first value counts. The entries stay in file order,
        // oldest first here; sorting is left to order_entries.
        const Entries expected = {
            {"Work", "01-01-25 09:00:00", "01-01-25 10:00:00", "00:01:30"},
            {"Work", "02-01-25 09:00:00", "02-01-25 10:00:00", "01:02:03"},
            {"Work", "03-01-25 09:00:00", "03-01-25 10:00:00", "00:01:00"},
            {"Work", "04-01-25 09:00:00", "04-01-25 10:00:00", "00:00:05"},
            {"Work", "05-01-25 09:00:00", "05-01-25 10:00:00", "1d 02:03:04"},
        };
        QCOMPARE(read_log_entries(in("Work.txt"), "Work"), expected);
        QVERIFY_THROWS_EXCEPTION(LogStoreError, read_log_entries(in("missing.txt"), "missing"));
    }

    void text_that_is_not_utf8_is_shown_with_replacement_characters() {
        // 0xE9 followed by a blank is not valid UTF-8. The line must still give an entry, with
        // that one byte replaced, and not be dropped.
        write_bytes(in("Work.txt"), "caf\xE9 | 01-01-25 10:00:00 | TIME: 00:00:01\n");
        const Entries entries = read_log_entries(in("Work.txt"), "Work");
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].start, QStringLiteral("caf\uFFFD"));
    }

    void order_data() {
        QTest::addColumn<Entries>("given");
        QTest::addColumn<Entries>("ordered");
        // As text, "31-12-24" is greater than "05-01-25", so a descending text sort would put
        // December first. The stops have to be compared as times.
        QTest::newRow("a January stop comes above a December one")
            << Entries{{"a", "s", "31-12-24 23:59:59", "1"}, {"a", "s", "05-01-25 09:00:00", "1"}}
            << Entries{{"a", "s", "05-01-25 09:00:00", "1"}, {"a", "s", "31-12-24 23:59:59", "1"}};
        // Names descend too, and letter case counts: 'a' is 0x61 and 'B' is 0x42, so alpha is the
        // greater. A comparison that ignores case would put Beta on top.
        QTest::newRow("equal stops put lower-case alpha above Beta")
            << Entries{{"Beta", "s", "05-01-25 09:00:00", "1"},
                       {"alpha", "s", "05-01-25 09:00:00", "1"}}
            << Entries{{"alpha", "s", "05-01-25 09:00:00", "1"},
                       {"Beta", "s", "05-01-25 09:00:00", "1"}};
        QTest::newRow("then the start descends, then the duration")
            << Entries{{"a", "1", "05-01-25 09:00:00", "x"},
                       {"a", "2", "05-01-25 09:00:00", "a"},
                       {"a", "2", "05-01-25 09:00:00", "b"}}
            << Entries{{"a", "2", "05-01-25 09:00:00", "b"},
                       {"a", "2", "05-01-25 09:00:00", "a"},
                       {"a", "1", "05-01-25 09:00:00", "x"}};
        QTest::newRow("a text that begins a longer one is the smaller")
            << Entries{{"ab", "s", "05-01-25 09:00:00", "1"},
                       {"abc", "s", "05-01-25 09:00:00", "1"}}
            << Entries{{"abc", "s", "05-01-25 09:00:00", "1"},
                       {"ab", "s", "05-01-25 09:00:00", "1"}};
        // In UTF-16, U+1F600 starts with the surrogate 0xD83D, which is below 0xFF61, so comparing
        // units would swap these rows. By code point the emoji is greater and comes first.
        QTest::newRow("names beyond U+FFFF order by code point, not by UTF-16 unit")
            << Entries{{"\U0001F600", "s", "05-01-25 09:00:00", "1"},
                       {"\uFF61", "s", "05-01-25 09:00:00", "1"}}
            << Entries{{"\U0001F600", "s", "05-01-25 09:00:00", "1"},
                       {"\uFF61", "s", "05-01-25 09:00:00", "1"}};
        // The short form has to be read as a time to rise above December, while the entry keeps
        // its text exactly as written.
        QTest::newRow("one-digit fields and extra blanks are still readable stops")
            << Entries{{"a", "s", "31-12-24 23:59:59", "1"}, {"a", "s", "5-1-25  9:0:0", "1"}}
            << Entries{{"a", "s", "5-1-25  9:0:0", "1"}, {"a", "s", "31-12-24 23:59:59", "1"}};
        // The stop 01-01-00 is readable and very old, yet stands above all the others. The other
        // four follow by name, z, m, c, a; their stop texts play no part, since descending by
        // those would give a, m, z, c. A four-digit year counts as unreadable.
        QTest::newRow("unreadable stops come after every readable one, in tie-break order")
            << Entries{{"a", "s", "abc", "1"},
                       {"z", "s", "05/01/25 09:00:00", "1"},
                       {"m", "s", "32-01-25 09:00:00", "1"},
                       {"b", "s", "01-01-00 00:00:00", "1"},
                       {"c", "s", "01-01-2025 00:00:00", "1"}}
            << Entries{{"b", "s", "01-01-00 00:00:00", "1"},
                       {"z", "s", "05/01/25 09:00:00", "1"},
                       {"m", "s", "32-01-25 09:00:00", "1"},
                       {"c", "s", "01-01-2025 00:00:00", "1"},
                       {"a", "s", "abc", "1"}};
    }
    // order_entries sorts in place; given is this test's own copy of the row's data, so it may be
    // changed.
    void order() {
        QFETCH(Entries, given);
        QFETCH(Entries, ordered);
        order_entries(given);
        QCOMPARE(given, ordered);
    }

    void loading_all_logs_orders_every_log_and_passes_over_what_is_not_a_log() {
        write_bytes(in("alpha.txt"), line("a1", "05-01-25 09:00:00", "00:00:01") +
                                         line("a2", "31-12-24 23:59:59", "00:00:02"));
        write_bytes(in("Beta.txt"), line("b1", "05-01-25 09:00:00", "00:00:03"));
        write_bytes(in("\U0001F600.txt"), line("e1", "05-01-25 09:00:00", "00:00:04"));
        write_bytes(in("\uFF61.txt"), line("f1", "05-01-25 09:00:00", "00:00:05"));
        // This file, Work.TXT and the folder x.txt should not be taken as logs, apart from
        // Work.TXT on Windows. The two files hold the latest stop of all, so a wrongly loaded one
        // would appear at the very top.
        write_bytes(in("notes.md"), line("n", "06-01-25 09:00:00", "00:00:06"));
        write_bytes(in("Work.TXT"), line("w", "06-01-25 09:00:00", "00:00:07"));
        QVERIFY(QDir(dir.path()).mkdir("x.txt"));
        // The four equal stops are ordered by name across the logs. The two alpha rows end up
        // first among the plain names and last of all, which shows that the logs are merged and
        // not listed one after another.
        Entries expected = {
            {"\U0001F600", "e1", "05-01-25 09:00:00", "00:00:04"},
            {"\uFF61", "f1", "05-01-25 09:00:00", "00:00:05"},
            {"alpha", "a1", "05-01-25 09:00:00", "00:00:01"},
            {"Beta", "b1", "05-01-25 09:00:00", "00:00:03"},
            {"alpha", "a2", "31-12-24 23:59:59", "00:00:02"},
        };
#ifdef Q_OS_WIN
        // Windows file names ignore letter case: a log, named as on disk.
        expected.insert(expected.begin(), {"Work", "w", "06-01-25 09:00:00", "00:00:07"});
#endif
        QCOMPARE(load_all_log_entries(dir.path()), expected);
        // A name of blanks alone counts as no name and loads all logs.
        QCOMPARE(load_table_entries(dir.path(), "   "), expected);
    }

    void loading_keeps_exactly_the_newest_rows() {
        // 600 readable sessions over three logs in shuffled order, plus unreadable stops that
        // must never push a readable one out.
        std::vector<int> order(600);
        for (int i = 0; i < 600; ++i)
            order[std::size_t(i)] = i;
        // The fixed seed makes a failing order come back on the next run with the same standard
        // library.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        QByteArray logs[3];
        for (const int i : order)
            logs[i % 3] += line(QString::number(i), stamp(i), "00:00:01");
        for (int i = 0; i < 3; ++i) {
            // The unreadable stop goes in last, so a cut that merely favours the lines read last
            // would keep it.
            logs[i] += line("late", "not a stamp", "00:00:01");
            write_bytes(in(QStringLiteral("log%1.txt").arg(i)), logs[i]);
        }
        const Entries entries = load_all_log_entries(dir.path());
        QCOMPARE(entries.size(), std::size_t(500));
        for (int row = 0; row < 500; ++row) {
            // Row 0 must be session 599, from log2, and row 499 session 100, from log1. No two
            // stamps are equal, so the order is fully fixed.
            const int i = 599 - row;
            QCOMPARE(entries[std::size_t(row)],
                     (TableEntry{QStringLiteral("log%1").arg(i % 3), QString::number(i), stamp(i),
                                 "00:00:01"}));
        }
    }

    void loading_one_log_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QString>("shown_name");
        QTest::newRow("the typed name is trimmed")
            << "  Work \t" << QStringList{"w2", "w1"} << "Work";
        QTest::newRow("trailing dots stay, so no such log") << "Work." << QStringList{} << "";
        // A name with a slash would point into another folder. It yields an empty table, not an
        // exception.
        QTest::newRow("a refused name gives nothing") << "Wo/rk" << QStringList{} << "";
        QTest::newRow("a device name gives nothing") << "NUL" << QStringList{} << "";
        QTest::newRow("a missing log gives nothing") << "Other" << QStringList{} << "";
        QTest::newRow("a folder named like a log gives nothing") << "x" << QStringList{} << "";
        // The rows of both logs mix by stop time, so no single name fits them; an empty shown_name
        // turns the name check off.
        QTest::newRow("an empty entry loads all logs") << "" << QStringList{"w2", "p1", "w1"} << "";
    }
    void loading_one_log() {
        QFETCH(QString, typed);
        QFETCH(QStringList, starts);
        QFETCH(QString, shown_name);
        // The TOTAL line has to stay out of the rows. w1 is written before w2, but the later stop
        // must come first.
        write_bytes(in("Work.txt"), line("w1", "01-01-25 09:00:00", "00:00:01") +
                                        line("w2", "03-01-25 09:00:00", "00:00:01") +
                                        "TOTAL: 00:00:02\n");
        write_bytes(in("Play.txt"), line("p1", "02-01-25 09:00:00", "00:00:01"));
        QVERIFY(QDir(dir.path()).mkdir("x.txt"));
        QStringList got;
        for (const TableEntry& e : load_table_entries(dir.path(), typed)) {
            got << e.start;
            if (!shown_name.isEmpty())
                QCOMPARE(e.log_name, shown_name);
        }
        // Comparing the whole list also catches extra rows and a wrong order. For the rows that
        // expect nothing, it shows that the load returned without throwing.
        QCOMPARE(got, starts);
    }

    // A missing log gives an empty table, but a missing folder must throw, or it would look like a
    // folder without sessions.
    void a_missing_folder_is_an_error_for_all_logs() {
        QVERIFY_THROWS_EXCEPTION(LogStoreError, load_all_log_entries(in("missing")));
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include must follow
// the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestLogScan)
#include "test_log_scan.moc"
