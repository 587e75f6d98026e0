// pellomar-report as a user runs it: its exit codes and one-line reasons, its CSV as the
// engine makes it, and a folder left exactly as it was.
#include "platform.h"
#include "report.h"
#include "report_output.h"
#include "support/log_fixture.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using pellomar::test::folder_entries;
using pellomar::test::write_bytes;

namespace {

// Text comes out in the system's line ends; CSV keeps its own CR LF everywhere.
QByteArray text_here(QByteArray lines) {
    // Expected texts are written with '\n' alone and converted here before they are compared with
    // captured output. The parameter is taken by value, so replace() edits a copy and the caller's
    // bytes stay as they were.
    return lines.replace('\n', QByteArray(LINE_END.data(), LINE_END.size()));
}

// One finished run of the program. A code of -1 with both outputs empty means it did not start,
// did not end in time or crashed, so a test that compares the code with 0, 1 or 2 fails on it.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray error;
};

// Runs the program to its end and captures what it wrote. With an empty locale the child inherits
// the test's environment; otherwise only the child gets the changed copy, and the test's own
// locale stays as it is.
Run run(const QStringList& arguments, const QString& locale = QString()) {
    QProcess process;
    if (!locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL takes precedence over LANG and the single LC_ variables, so a value inherited
        // from the caller's shell cannot win over the locale asked for.
        environment.insert("LC_ALL", locale);
        environment.insert("LANG", locale);
        process.setProcessEnvironment(environment);
    }
    process.start(PELLOMAR_REPORT_EXECUTABLE, arguments);
    Run result;
    // waitForFinished() is also false when the program could not be started. After a timeout the
    // QProcess destructor kills the child on the way out.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = process.exitCode();
    // The two channels are kept apart, so a test can tell a notice on standard error from the
    // report itself.
    result.out = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

} // namespace

// Qt Test runs initTestCase() once before the other slots and feeds each slot from its _data
// partner, row by row. The log folder is shared by the tests, so none of them may write to it.
class TestReportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString folder_;

  private slots:
    void initTestCase() {
        folder_ = dir_.filePath("logs");
        QVERIFY(QDir().mkpath(folder_));
        // A session of 4 hours across midnight, and one of 10 minutes whose start cannot be read:
        // it counts for all time but falls outside any span of dates. Together they make 04:10:00.
        write_bytes(folder_ + "/Acme.txt",
                    "21-12-26 22:00:00 | 22-12-26 02:00:00 | TIME: 04:00:00\n"
                    "?? | 22-12-26 02:00:00 | TIME: 00:10:00\n"
                    "TOTAL: 04:10:00\n");
        // This session starts in January 2027, so a span ending on 2026-12-31 leaves it out and
        // one open at the end takes it in.
        write_bytes(folder_ + "/Bakery.txt",
                    "05-01-27 09:00:00 | 05-01-27 09:30:00 | TIME: 00:30:00\n");
        write_bytes(dir_.filePath("a file"), "not a folder");
    }

    // "What did I do each day": the notes within each day, a note a spreadsheet would run
    // guarded, the sessions without one under "(no note)".
    void by_day_then_note() {
        // A folder of its own, because more logs in the shared one would change the totals the
        // other tests expect.
        QTemporaryDir notes;
        write_bytes(
            notes.filePath("Work.txt"),
            "05-01-27 09:00:00 | 05-01-27 10:00:00 | TIME: 01:00:00 | Note: invoice | Acme\n"
            "05-01-27 11:00:00 | 05-01-27 11:30:00 | TIME: 00:30:00\n"
            "06-01-27 09:00:00 | 06-01-27 09:15:00 | TIME: 00:15:00 | Note: =call\n");
        const Run result = run(
            {"--folder", notes.path(), "--period", "all", "--by", "day,note", "--format", "csv"});
        QCOMPARE(result.code, 0);
        // The log's dates are day-month-year, so 05-01-27 becomes 2027-01-05. A note runs to the
        // end of its line, further bars included, and "=call" gets a leading apostrophe. The total
        // is 3600 + 1800 + 900 = 6300 seconds, or 1.75 hours.
        QCOMPARE(result.out, QByteArray("\xEF\xBB\xBF"
                                        "Day,Note,Sessions,Seconds,Time,Hours\r\n"
                                        "2027-01-05,invoice | Acme,1,3600,01:00:00,1.00\r\n"
                                        "2027-01-05,(no note),1,1800,00:30:00,0.50\r\n"
                                        "2027-01-06,'=call,1,900,00:15:00,0.25\r\n"
                                        "TOTAL,,3,6300,01:45:00,1.75\r\n"));
    }

    void exit_codes_and_reasons_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // Left empty for runs that succeed; otherwise the start of the reason, after the program's
        // name.
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
        QTest::newRow("all time") << QStringList{"--period", "all"} << 0 << "";
        QTest::newRow("one log, its dates, by day then log")
            << QStringList{"--log", "Acme",   "--from=2026-12-01", "--to", "2026-12-31",
                           "--by",  "day,log"}
            << 0 << "";
        QTest::newRow("an unknown period")
            << QStringList{"--period", "fortnight"} << 2 << "unknown period: fortnight";
        // Well formed, but 2026 is not a leap year, so this row needs a check of the calendar and
        // not just of the pattern.
        QTest::newRow("a date that does not exist")
            << QStringList{"--from", "2026-02-29"} << 2
            << "--from: not a date of the form YYYY-MM-DD: 2026-02-29";
        QTest::newRow("--from after --to")
            << QStringList{"--from", "2026-12-31", "--to", "2026-12-01"} << 2
            << "--from is after --to";
        QTest::newRow("a period and dates")
            << QStringList{"--period", "all", "--to", "2026-12-01"} << 2
            << "--period cannot be combined with --from or --to";
        QTest::newRow("an unknown log") << QStringList{"--log", "Nope"} << 2 << "unknown log: Nope";
        QTest::newRow("a group twice")
            << QStringList{"--by", "day,day"} << 2 << "a group given twice: day";
        QTest::newRow("an unknown format")
            << QStringList{"--format", "xml"} << 2 << "unknown format: xml";
        QTest::newRow("an unknown option")
            << QStringList{"--verbose"} << 2 << "unknown option: --verbose";
        // The row's arguments come last on the command line, so nothing follows "--by" that could
        // be taken for its value.
        QTest::newRow("a value missing") << QStringList{"--by"} << 2 << "--by needs a value";
    }

    void exit_codes_and_reasons() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, said);
        const QStringList before = folder_entries(folder_);
        const Run result = run(QStringList{"--folder", folder_} + arguments);
        QCOMPARE(result.code, code);
        if (code == 0) {
            // Standard error stays empty even for the December row, which leaves out the undated
            // session: the table says so in its own output.
            QVERIFY(!result.out.isEmpty());
            QCOMPARE(result.error, QByteArray());
        } else {
            QCOMPARE(result.out, QByteArray());
            QVERIFY2(result.error.startsWith("pellomar-report: " + said.toUtf8()),
                     result.error.constData());
            // One line end means one line; text may still follow the expected start on that line.
            QCOMPARE(result.error.count('\n'), 1);
        }
        QCOMPARE(folder_entries(folder_), before);
    }

    void a_folder_that_cannot_be_read_exits_with_1_and_says_why_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "gone";
        QTest::newRow("a file") << "a file";
    }

    void a_folder_that_cannot_be_read_exits_with_1_and_says_why() {
        QFETCH(QString, folder);
        const Run result = run({"--folder", dir_.filePath(folder), "--period", "all"});
        QCOMPARE(result.code, 1);
        QVERIFY2(result.error.startsWith("pellomar-report: cannot read the log folder "),
                 result.error.constData());
        // Asking for a missing folder must not create it.
        QVERIFY(!QFileInfo::exists(dir_.filePath("gone")));
    }

    void csv_json_and_sessions_come_from_the_engine() {
        ReportRequest request;
        request.log_folder = folder_;
        request.groups = {ReportGroup::month, ReportGroup::log};
        // No span is set yet, which matches "--period all". CSV is compared without text_here()
        // because its line ends are the same on every system.
        QCOMPARE(
            run({"--folder", folder_, "--period", "all", "--by", "month,log", "--format", "csv"})
                .out,
            report_csv(run_report(request)));
        // The groups set above still apply; only the span is added.
        request.span = DateSpan{QDate(2026, 12, 1), QDate(2026, 12, 31)};
        const Run json = run({"--folder", folder_, "--from", "2026-12-01", "--to", "2026-12-31",
                              "--by", "month,log", "--format", "json"});
        QCOMPARE(json.out, text_here(report_json(run_report(request))));
        // The undated line is told, on the side, where the output is for programs.
        QCOMPARE(json.error, text_here("pellomar-report: 1 session without a readable start is "
                                       "not in this period\n"));
        const Run sessions = run({"--folder", folder_, "--period", "all", "--format", "sessions"});
        QVERIFY(sessions.out.startsWith(session_csv_header()));
        // The header and three sessions, the undated one among them. Equal counts of CR LF and of
        // CR show that no line end was written as CR CR LF, as a text-mode stream on Windows would
        // do.
        QCOMPARE(sessions.out.count("\r\n"), 4);
        QCOMPARE(sessions.out.count('\r'), 4);
        const Run table = run({"--folder", folder_, "--from", "2026-12-01", "--to", "2026-12-31"});
        QVERIFY(table.out.endsWith(
            text_here("TOTAL         1  04:00:00   4.00\n"
                      "1 session without a readable start is not in this period\n")));
    }

    void the_local_csv_form_is_asked_for_and_plain_csv_stays_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QByteArray>("total");
        // Both logs count from 2026-12-01 on, without the undated session: 14400 + 1800 = 16200
        // seconds, or 4.5 hours. Where the comma is the decimal sign, the semicolon separates the
        // fields.
        QTest::newRow("German, asked for")
            << "de_DE.UTF-8" << true << QByteArray("TOTAL;2;16200;04:30:00;4,50");
        QTest::newRow("German, not asked for")
            << "de_DE.UTF-8" << false << QByteArray("TOTAL,2,16200,04:30:00,4.50");
        QTest::newRow("English, asked for")
            << "en_US.UTF-8" << true << QByteArray("TOTAL,2,16200,04:30:00,4.50");
    }

    void the_local_csv_form_is_asked_for_and_plain_csv_stays() {
        QFETCH(QString, locale);
        QFETCH(bool, local);
        QFETCH(QByteArray, total);
        QStringList arguments{"--folder", folder_, "--from", "2026-12-01", "--format", "csv"};
        if (local)
            arguments << "--local-csv";
#ifdef Q_OS_WIN
        // Windows takes the locale from the user's settings, never from LC_ALL or LANG.
        if (local && csv_form_of(QLocale(locale)) != csv_form_of(QLocale::system()))
            QSKIP("this locale is not the user's; Windows cannot be given it per process");
#endif
        const Run result = run(arguments, locale);
        QCOMPARE(result.code, 0);
        QVERIFY2(result.out.endsWith(total + "\r\n"), result.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestReportCommand)
#include "test_report_command.moc"
