// Conflict copies a sync tool leaves beside a log: which names have a copy's form, which files
// are copies (those sharing a session line with their log), and that every reader of the
// folder takes a log and its copies as one log, a line in several counted once.
#include "conflict_copies.h"
#include "log_cache.h"
#include "log_scan.h"
#include "report.h"
#include "statistics.h"
#include "support/log_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Builds log folders from made-up sessions and checks that a log and its conflict copies count as
// one log. File names suggest which log a copy may belong to, shared session lines decide it, and
// the union of the versions is what the folder readers, totals and reports must agree on. The
// sessions come from this helper: day 1, hour 9 gives "01-12-26 09:00:00 | 01-12-26 10:00:00 |
// TIME: 01:00:00", with rest put before the line end.
QByteArray session(int day, int hour, int minutes = 60, const QByteArray& rest = {}) {
    const QTime start(hour, 0);
    const QTime stop = start.addSecs(minutes * 60);
    const QByteArray date = QByteArray::number(day).rightJustified(2, '0') + "-12-26 ";
    // QTime wraps at midnight, so a stop earlier than the start means the next day: day 1, hour 23
    // and 120 minutes stop at 02-12-26 01:00:00. The month never changes, so such a session must
    // start before day 31.
    const QByteArray stop_date =
        stop < start ? QByteArray::number(day + 1).rightJustified(2, '0') + "-12-26 " : date;
    // The duration is written through QTime as well, which wraps at 24 hours, so minutes must stay
    // under 1440.
    return date + start.toString("HH:mm:ss").toLatin1() + " | " + stop_date +
           stop.toString("HH:mm:ss").toLatin1() +
           " | TIME: " + QTime(0, 0).addSecs(minutes * 60).toString("HH:mm:ss").toLatin1() + rest +
           "\n";
}

// Ten December sessions of an hour both computers have.
QByteArray shared_sessions() {
    QByteArray lines;
    // These take days 1 to 10 at hour 9, which leaves day 11 onwards for sessions that only one
    // version holds.
    for (int day = 1; day <= 10; ++day)
        lines += session(day, 9);
    return lines;
}

using Files = std::map<QString, QByteArray>;

void write_folder(const QTemporaryDir& dir, const Files& files) {
    for (const auto& [name, bytes] : files)
        write_bytes(dir.filePath(name), bytes);
}

// "Work: Work (1).txt, Work-PC.txt | Other" for the grouping of a folder.
QString grouping_text(const std::vector<LogVersions>& logs) {
    // Copies and logs are both sorted before joining, so the comparison does not depend on the
    // order in which the folder is listed. chopped(4) takes ".txt" off the log's name.
    QStringList parts;
    for (const LogVersions& log : logs) {
        QString part = QFileInfo(log.path).fileName().chopped(4);
        QStringList copies;
        for (const QString& copy : log.copies)
            copies << QFileInfo(copy).fileName();
        copies.sort();
        if (!copies.isEmpty())
            part += ": " + copies.join(", ");
        parts << part;
    }
    parts.sort();
    return parts.join(" | ");
}

} // namespace

class TestConflictCopies : public QObject {
    Q_OBJECT

  private slots:
    // Other bases of the same name (a dash in Syncthing's mark reads as a computer name too)
    // cost nothing: only a file of that name that shares a line would be the copy's log.
    void copy_names_give_their_log_name_data() {
        // Each row asks about one base only: copy says whether it must be among the names found or
        // must be missing.
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("copy");
        QTest::newRow("a file-sync tool's dated conflict") << "Work (conflict 2027-01-04).txt"
                                                           << "Work" << true;
        QTest::newRow("Syncthing's date, time and device")
            << "Work.sync-conflict-20270104-120000-ABCDEFG.txt"
            << "Work" << true;
        QTest::newRow("a named user's conflicted copy")
            << "Work (Ann's conflicted copy 2027-01-04).txt"
            << "Work" << true;
        QTest::newRow("an unnamed conflicted copy with its time")
            << "Work (conflicted copy 2027-01-04 120000).txt"
            << "Work" << true;
        QTest::newRow("the Windows cloud backup's computer name") << "Work-DESKTOP7.txt"
                                                                  << "Work" << true;
        // This row and the next use the same file name. Either dash may begin the computer name,
        // so both "Work" and "Work-PC" must be offered.
        QTest::newRow("a computer name with a dash") << "Work-PC-01.txt"
                                                     << "Work" << true;
        QTest::newRow("a log name with a dash") << "Work-PC-01.txt"
                                                << "Work-PC" << true;
        QTest::newRow("a numbered copy") << "Work (1).txt"
                                         << "Work" << true;
        QTest::newRow("the last numbered copy") << "Work (9).txt"
                                                << "Work" << true;
        QTest::newRow("a copy of a log with blanks and brackets") << "Client (old) work (2).txt"
                                                                  << "Client (old) work" << true;
        // Only one digit from 1 to 9 makes a numbered copy, so "(10)" and "(0)" are part of a
        // log's own name.
        QTest::newRow("no number ten") << "Work (10).txt"
                                       << "Work" << false;
        QTest::newRow("no number nought") << "Work (0).txt"
                                          << "Work" << false;
        QTest::newRow("a conflict without its date") << "Work (conflict ).txt"
                                                     << "Work" << false;
        // The time has four digits here where the full mark has six.
        QTest::newRow("Syncthing's mark cut short")
            << "Work.sync-conflict-20270104-1200-ABCDEFG.txt"
            << "Work" << false;
        // The name after the dash has 16 letters, one over the limit.
        QTest::newRow("a computer name over fifteen characters") << "Work-ABCDEFGHIJKLMNOP.txt"
                                                                 << "Work" << false;
        QTest::newRow("a longer word") << "Workbook.txt"
                                       << "Work" << false;
        QTest::newRow("no log at all") << "Work (1).csv"
                                       << "Work" << false;
    }
    void copy_names_give_their_log_name() {
        QFETCH(QString, file_name);
        QFETCH(QString, base);
        QFETCH(bool, copy);
        const QStringList bases = copy_name_bases(file_name);
        QVERIFY2(bases.contains(base) == copy, qPrintable(bases.join(" / ")));
        // Longer names must come first; bases of equal length may stand in either order.
        QVERIFY(std::is_sorted(bases.begin(), bases.end(), [](const QString& a, const QString& b) {
            return a.size() > b.size();
        }));
    }

    void a_copy_shares_a_line_with_its_log_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("grouping");
        // Both versions hold the ten shared sessions and one of their own, and their total lines
        // are alike.
        const QByteArray work = shared_sessions() + session(11, 9) + "TOTAL: 11:00:00\n";
        const QByteArray other = shared_sessions() + session(12, 9) + "TOTAL: 11:00:00\n";
        QTest::newRow("two tools' copies of one log")
            << Files{{"Work.txt", work},
                     {"Work (conflict 2027-01-04).txt", other},
                     {"Work.sync-conflict-20270104-120000-ABCDEFG.txt", other}}
            << "Work: Work (conflict 2027-01-04).txt, "
               "Work.sync-conflict-20270104-120000-ABCDEFG.txt";
        QTest::newRow("a log named like a copy, sharing no line, stays a log")
            << Files{{"Work.txt", work}, {"Work (1).txt", session(20, 9)}} << "Work | Work (1)";
        // The name has a copy's form and the content is that of a log, but there is no Work.txt
        // for it to belong to.
        QTest::newRow("a look-alike name without its log stays a log")
            << Files{{"Work (1).txt", work}} << "Work (1)";
        QTest::newRow("a dashed log sharing no line stays a log")
            << Files{{"Work.txt", work}, {"Work-Notes.txt", session(21, 9)}} << "Work | Work-Notes";
        // Two unrelated logs can easily reach the same total, so an equal total line must not tie
        // them together.
        QTest::newRow("only a total line alike is no shared session")
            << Files{{"Work.txt", work}, {"Work (2).txt", session(22, 9) + "TOTAL: 11:00:00\n"}}
            << "Work | Work (2)";
        // "Work (1)" is the nearest log name for the second copy but is itself a copy, so both
        // must end up under Work.
        QTest::newRow("a copy of a copy belongs to the log")
            << Files{{"Work.txt", work}, {"Work (1).txt", other}, {"Work (1) (1).txt", other}}
            << "Work: Work (1) (1).txt, Work (1).txt";
        QTest::newRow("a copy in CR LF of a log in LF")
            << Files{{"Work.txt", work},
                     {"Work-LAPTOP.txt", QByteArray(other).replace("\n", "\r\n")}}
            << "Work: Work-LAPTOP.txt";
        // Work-PC-01 fits both Work-PC and Work. The longer name is taken first, and since Work-PC
        // is a copy of Work, all three files make one log.
        QTest::newRow("the longest log name is the copy's log")
            << Files{{"Work.txt", work}, {"Work-PC.txt", work}, {"Work-PC-01.txt", other}}
            << "Work: Work-PC-01.txt, Work-PC.txt";
    }
    void a_copy_shares_a_line_with_its_log() {
        QFETCH(Files, files);
        QFETCH(QString, grouping);
        QTemporaryDir dir;
        write_folder(dir, files);
        QCOMPARE(grouping_text(list_logs(dir.path())), grouping);
    }

    void the_union_counts_a_line_in_several_versions_once_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray a = session(1, 9);
        const QByteArray b = session(2, 9);
        const QByteArray c = session(3, 9);
        // New lines go after everything the log holds. Its total line stays as it was, so here it
        // still says 02:00:00 although the union holds three hours.
        QTest::newRow("identical lines once, new ones added") << a + b + "TOTAL: 02:00:00\n"
                                                              << a + c + "TOTAL: 02:00:00\n"
                                                              << a + b + "TOTAL: 02:00:00\n" + c;
        // The note is part of the line, so the same times with another note make a separate
        // session.
        QTest::newRow("lines that differ only in a note are both kept")
            << a + b << a + session(2, 9, 60, " | call with Ann")
            << a + b + session(2, 9, 60, " | call with Ann");
        QTest::newRow("CR LF against LF is the same line")
            << a + b << QByteArray(a + b + c).replace("\n", "\r\n") << a + b + c;
        QTest::newRow("blanks around a line do not make it another")
            << a + b << "  " + a.trimmed() + "  \n" + c << a + b + c;
        // Lines are matched by number: the copy has a twice and the log once, so one more is
        // added, while b is even and adds nothing.
        QTest::newRow("a line the copy holds twice is missing once more")
            << a + b << a + a + b << a + b + a;
        // The log's last line must get its line end before c is added, or the two sessions would
        // run together on one line.
        QTest::newRow("a log without a last line end") << a + b.trimmed() << c << a + b + c;
        // Only session lines are taken from a copy.
        QTest::newRow("the copy's notes and total stay out")
            << a << "kept by hand\n" + a + "TOTAL: 01:00:00\n"
            << a;
    }
    void the_union_counts_a_line_in_several_versions_once() {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, copy);
        QFETCH(QByteArray, expected);
        QCOMPARE(as_written_here(union_of_versions(log, {copy})), expected);
    }

    // The folder: 10 shared sessions, this computer's one in the log, the other's in
    // two copies; the truth is 12 sessions and 11:30:00 however the folder is read.
    void every_reader_takes_the_log_and_its_copies_as_one() {
        QTemporaryDir dir;
        // Work has 10 hours and 30 minutes, the other version 11 hours. Adding up the three files
        // would give 33 sessions and 32:30:00, while the union has 10 + 1 + 1 sessions and
        // 11:30:00.
        const QByteArray work = shared_sessions() + session(11, 14, 30) + "TOTAL: 10:30:00\n";
        const QByteArray other = shared_sessions() + session(12, 14) + "TOTAL: 11:00:00\n";
        write_folder(dir, {{"Work.txt", work},
                           {"Work (conflict 2027-01-04).txt", other},
                           {"Work.sync-conflict-20270104-120000-ABCDEFG.txt", other}});
        const qint64 truth = 11 * 3600 + 30 * 60;

        LogCache cache = cache_of_old_logs();
        const FolderReading reading = read_log_folder(dir.path(), cache);
        QCOMPARE(reading.counts.total_logs, 1);
        QCOMPARE(reading.counts.total_sessions, 12);
        QCOMPARE(reading.total, truth);
        QCOMPARE(reading.entries.size(), size_t(12));
        // The size alone could hide one session counted twice and another lost, so each entry must
        // occur exactly once, under the log's name and not a copy's.
        for (const TableEntry& entry : reading.entries) {
            QCOMPARE(entry.log_name, "Work");
            QCOMPARE(std::count(reading.entries.begin(), reading.entries.end(), entry), 1);
        }
        // The readers must agree on the order of the entries too, not just on their number.
        QCOMPARE(load_all_log_entries(dir.path()), reading.entries);
        QCOMPARE(load_table_entries(dir.path(), "Work"), reading.entries);

        // Twice: the second time from what the cache kept.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(calculate_total_all_logs(dir.path(), cache), truth);
            const LogCounts counts = count_logs_and_sessions(dir.path(), cache);
            QCOMPARE(counts.total_logs, 1);
            QCOMPARE(counts.total_sessions, 12);
            // Only the log's own path is given here, yet the sessions that its copies add must be
            // in the total.
            QCOMPARE(calculate_total(dir.filePath("Work.txt"), cache), truth);
        }

        ReportRequest request;
        request.log_folder = dir.path();
        // A fixed zone keeps the result from depending on the machine's own.
        request.zone = QTimeZone::utc();
        const Report report = run_report(request);
        QCOMPARE(report.total.sessions, 12);
        QCOMPARE(report.total.seconds, truth);
        // No groups are set yet, so the whole folder comes to a single row.
        QCOMPARE(report.rows.size(), size_t(1));
        // The same request is used again, now by day, for the export and the last report.
        request.groups = {ReportGroup::day};
        qint64 exported = 0;
        for_each_report_session(request, [&](const ReportSession&) { ++exported; });
        QCOMPARE(exported, 12);
        // No day has more than one session, and none is longer than an hour. A shared line counted
        // from a copy as well would bring its day to 7200 seconds or more.
        for (const auto& row : run_report(request).rows)
            QVERIFY2(row.figures.seconds <= 3600, qPrintable(row.key.date.toString()));
    }
};

QTEST_GUILESS_MAIN(TestConflictCopies)
#include "test_conflict_copies.moc"
