// The report's outputs as they stream: the same bytes as the outputs built whole before them
// (the golden file), handed on in whole rows; the decimal-comma CSV; the logs a TOTAL lacks
// named; names with control characters kept on one line; stamps written from their digits.
#include "report.h"
#include "report_output.h"
#include "support/log_fixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace pellomar;
using pellomar::test::write_bytes;

namespace {

// The folder the golden outputs were made from.
void write_golden_folder(const QString& folder) {
    // The golden folder is a subfolder of the temporary folder and does not exist yet, so it is
    // made before the first write.
    QDir().mkpath(folder);
    // The comma in the log's name makes the CSV quote it. The sessions cover one across midnight,
    // a recovered one, a start that does not read, and a note that begins with = and holds a bar
    // and a comma. The TOTAL is their true sum: 3:00:00 + 1:30:00 + 0:10:00 + 0:00:05 = 4:40:05.
    write_bytes(folder + "/Acme, Inc.txt",
                "21-12-26 22:00:00 | 22-12-26 01:00:00 | TIME: 03:00:00\n"
                "22-12-26 09:00:00 | 22-12-26 10:30:00 | TIME: 01:30:00 | Recovered session\n"
                "?? | 22-12-26 02:00:00 | TIME: 00:10:00\n"
                "01-01-27 08:00:00 | 01-01-27 08:00:05 | TIME: 00:00:05 | Note: =cmd | call, Acme\n"
                "TOTAL: 04:40:05\n");
    // A name that a spreadsheet would take for a formula, in a log that has no TOTAL line.
    write_bytes(folder + "/=SUM(A1).txt",
                "28-12-26 09:00:00 | 28-12-26 10:00:00 | TIME: 01:00:00\n");
    // Name and text go beyond ASCII, lines end in CR LF, the date has one-digit numbers, and the
    // stop is free text with a comma and quotes, which a CSV field must double.
    write_bytes(folder + QString::fromUtf8("/Café ☕.txt"),
                "22-12-26 11:00:00 | 22-12-26 11:20:00 | TIME: 00:20:00\r\n"
                "5-1-27 9:00:00 | later, \"maybe\" | TIME: 00:15:00\r\n");
}

// "==== name" then the output's bytes, up to the next such line.
std::map<QByteArray, QByteArray> golden_outputs() {
    QFile file(QStringLiteral(":/report_outputs.golden"));
    // Without the file there would be no rows to compare, so the run is ended here rather than
    // going on with an empty map.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the golden outputs are not in the test");
    std::map<QByteArray, QByteArray> outputs;
    QByteArray name;
    // Splitting at LF alone leaves the CR of a CR LF in the piece, so the CSV outputs keep their
    // line ends byte for byte.
    for (const QByteArray& piece : file.readAll().split('\n')) {
        if (piece.startsWith("==== ")) {
            name = piece.mid(5);
            // Naming the entry creates it, so an output that holds no bytes at all still becomes a
            // row of the test.
            outputs[name];
            continue;
        }
        // Each piece gets back the LF that the split took. A file ending in "a\n" splits into "a"
        // and "", which gives "a\n\n" here, one LF too many for the last output only.
        outputs[name] += piece + '\n';
    }
    // The split put a line end after the last piece that the file does not hold.
    outputs[name].chop(1);
    return outputs;
}

// Makes the output that a golden heading names: "sessions" for the session export, else an
// optional "span", then the form, then the groups parted by commas, as in "span csv log,day". A
// form other than csv or json gives the text table, and a group not in GROUPS throws from at().
QByteArray output_named(const QString& folder, const QByteArray& name) {
    ReportRequest request;
    request.log_folder = folder;
    if (name == "sessions") {
        QByteArray out;
        write_session_csv(request, [&](QByteArrayView piece) { out += piece; });
        return out;
    }
    QList<QByteArray> words = name.split(' ');
    if (words[0] == "span") {
        // The span starts on 22 December, between the start and the stop of the first Acme
        // session, so the goldens also fix how a session across the span's edge is treated.
        request.span = DateSpan{QDate(2026, 12, 22), QDate(2027, 1, 31)};
        // With "span" gone, the form is words[0] and the groups are words[1] in both kinds of
        // heading.
        words.removeFirst();
    }
    static const std::map<QByteArray, ReportGroup> GROUPS = {{"log", ReportGroup::log},
                                                             {"day", ReportGroup::day},
                                                             {"week", ReportGroup::week},
                                                             {"month", ReportGroup::month}};
    // A new request may already hold groups; the heading's groups must replace them, in the
    // heading's order.
    request.groups.clear();
    for (const QByteArray& group : words[1].split(','))
        request.groups.push_back(GROUPS.at(group));
    const Report report = run_report(request);
    if (words[0] == "csv")
        return report_csv(report);
    if (words[0] == "json")
        return report_json(report);
    return report_text_table(report);
}

// A report filled in by hand, with no folder read. Its 12636 seconds are 3 h 30 min 36 s, and
// 12636 / 3600 is exactly 3.51 hours, so no rounding enters the expected texts. The single row
// equals the total, hence its share of 100.0%.
Report small_report(const QString& log) {
    Report report;
    report.groups = {ReportGroup::log};
    report.rows.push_back(ReportRow{ReportKey{log, {}}, {2, 12636}, 0, 0});
    report.total = {2, 12636};
    return report;
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

  private slots:
    // Qt Test runs this once before the other tests. They only read this folder; a test that needs
    // other logs makes a temporary folder of its own.
    void initTestCase() { write_golden_folder(dir_.filePath("logs")); }

    void every_output_keeps_the_bytes_it_had_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("expected");
        const auto outputs = golden_outputs();
        // A golden file cut short would otherwise pass with fewer rows, so the number of outputs
        // has a lower bound. Raise it when outputs are added.
        QVERIFY(outputs.size() >= 31);
        for (const auto& [name, bytes] : outputs)
            QTest::newRow(name.constData()) << name << bytes;
    }

    void every_output_keeps_the_bytes_it_had() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, expected);
        QCOMPARE(output_named(dir_.filePath("logs"), name), expected);
    }

    void a_long_output_is_handed_on_in_whole_rows_data() {
        QTest::addColumn<QString>("output");
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
        QTest::newRow("text table") << "table";
        QTest::newRow("session export") << "sessions";
    }

    void a_long_output_is_handed_on_in_whole_rows() {
        QFETCH(QString, output);
        QTemporaryDir dir;
        QByteArray log;
        // Ten sessions a day: the session export's pieces are larger than the report's.
        for (int day = 0; day < 3000; ++day) {
            // 3000 days from 1 January 2021 end in March 2029, so the two-digit years stay
            // distinct and no day comes twice.
            const QByteArray date = QDate(2021, 1, 1).addDays(day).toString("dd-MM-yy").toLatin1();
            // The hour is a char so that it is appended as a digit: " 1" and '0' to '9' give
            // starts from 10:00 to 19:00, each session ending half an hour later on the same day.
            for (char hour = '0'; hour <= '9'; ++hour)
                log += date + " 1" + hour + ":00:00 | " + date + " 1" + hour +
                       ":30:00 | TIME: 00:30:00\n";
        }
        write_bytes(dir.filePath("Work.txt"), log);
        write_bytes(dir.filePath("Home.txt"), log);
        ReportRequest request;
        request.log_folder = dir.path();
        // Two logs of 3000 days each give 6000 rows by log and day, which is where the lower bound
        // on line ends below comes from.
        request.groups = {ReportGroup::log, ReportGroup::day};
        const Report report = run_report(request);
        QList<QByteArray> pieces;
        // A view does not own its bytes, so each piece is copied before the writer goes on.
        const ByteSink sink = [&](QByteArrayView piece) { pieces << piece.toByteArray(); };
        QByteArray whole;
        if (output == "csv") {
            write_report_csv(report, sink);
            whole = report_csv(report);
        } else if (output == "json") {
            write_report_json(report, sink);
            whole = report_json(report);
        } else if (output == "table") {
            write_report_text_table(report, sink);
            whole = report_text_table(report);
        } else {
            write_session_csv(request, sink);
            // The expected export is put together from the header and one row per session,
            // independently of how the writer cuts its pieces.
            whole = session_csv_header();
            for_each_report_session(
                request, [&](const ReportSession& session) { whole += session_csv_row(session); });
        }
        // An output handed on in one piece would pass every check below, so the number of pieces
        // is checked first.
        QVERIFY2(pieces.size() > 2, qPrintable(QString::number(pieces.size())));
        for (const QByteArray& piece : pieces)
            QVERIFY(piece.endsWith('\n'));
        QCOMPARE(pieces.join(), whole);
        QVERIFY(whole.count('\n') >= 6000);

        // A sink that fails ends the writing at once.
        int calls = 0;
        // The call is counted before the throw, so a writer that caught the error and tried again,
        // or handed on a remainder while unwinding, would show as a second call.
        const ByteSink failing = [&](QByteArrayView) {
            ++calls;
            throw std::runtime_error("disk full");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, output == "sessions"
                                                         ? write_session_csv(request, failing)
                                                         : write_report_csv(report, failing));
        QCOMPARE(calls, 1);
    }

    void a_decimal_comma_locale_gets_semicolons_and_commas() {
        // Where the comma is the decimal sign it cannot also part the fields, so the form follows
        // from the locale's decimal sign.
        QCOMPARE(csv_form_of(QLocale(QLocale::German, QLocale::Germany)), CsvForm::decimal_comma);
        QCOMPARE(csv_form_of(QLocale(QLocale::French, QLocale::France)), CsvForm::decimal_comma);
        QCOMPARE(csv_form_of(QLocale(QLocale::English, QLocale::UnitedStates)), CsvForm::plain);
        QCOMPARE(csv_form_of(QLocale::c()), CsvForm::plain);

        // The name holds both separators, so it must be quoted in either form.
        Report report = small_report("Bau; Süd, alt");
        // The output opens with the UTF-8 byte order mark. The hours, 3,51, need no quotes here
        // because the comma parts nothing in this form.
        QCOMPARE(report_csv(report, CsvForm::decimal_comma),
                 QByteArray("\xEF\xBB\xBF"
                            "Log;Sessions;Seconds;Time;Hours\r\n"
                            "\"Bau; Süd, alt\";2;12636;03:30:36;3,51\r\n"
                            "TOTAL;2;12636;03:30:36;3,51\r\n"));
        QCOMPARE(report_csv(report), QByteArray("\xEF\xBB\xBF"
                                                "Log,Sessions,Seconds,Time,Hours\r\n"
                                                "\"Bau; Süd, alt\",2,12636,03:30:36,3.51\r\n"
                                                "TOTAL,2,12636,03:30:36,3.51\r\n"));
        QCOMPARE(session_csv_header(CsvForm::decimal_comma),
                 QByteArray("\xEF\xBB\xBFLog;Start;Stop;Seconds;Time;Recovered;Note\r\n"));
    }

    void the_logs_a_total_lacks_are_named() {
        Report report = small_report("Work");
        // The two lists serve different outputs: the JSON gives the file names with their reasons,
        // while the CSV and the text table give only the log names.
        report.unreadable = {"Secret.txt: Permission denied", "=x.txt: Input/output error"};
        report.unreadable_logs = {"Secret", "=x"};
        // The unread logs follow the TOTAL, one row each, and =x gets an apostrophe so that a
        // spreadsheet takes it as text.
        QVERIFY(report_csv(report).endsWith("TOTAL,2,12636,03:30:36,3.51\r\n"
                                            "NOT READ,Secret\r\n"
                                            "NOT READ,'=x\r\n"));
        // The table is read as text, so =x stands unguarded. The long TOTAL label widens the first
        // column for every row.
        QCOMPARE(report_text_table(report),
                 QByteArray(
                     "Log                                       Sessions      Time  Hours   Share\n"
                     "Work                                             2  03:30:36   3.51  100.0%\n"
                     "TOTAL (without Secret, =x: not readable)         2  03:30:36   3.51\n"));
        QVERIFY(report_json(report).contains("\"unreadable\": [\n"
                                             "        \"Secret.txt: Permission denied\",\n"));
    }

    void a_name_with_control_characters_stays_on_its_line_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a line feed") << "Two\nlines";
        QTest::newRow("a carriage return") << "Two\rlines";
        QTest::newRow("a tab") << "Two\tlines";
        // A hex escape takes in all hex digits that follow it; the l of "lines" is none, so the
        // escape ends where it should.
        QTest::newRow("an escape") << "Two\x1blines";
        QTest::newRow("a delete") << "Two\x7Flines";
    }

    void a_name_with_control_characters_stays_on_its_line() {
        QFETCH(QString, name);
        const QByteArray table = report_text_table(small_report(name));
        // Three line ends are the heading, the one row and the TOTAL; a line feed let through from
        // the name would make a fourth.
        QCOMPARE(table.count('\n'), 3);
        // Each control character becomes one blank, so the name keeps its nine characters and the
        // columns stay aligned.
        QVERIFY2(table.contains("\nTwo lines         2  03:30:36   3.51  100.0%\n"),
                 table.constData());
        QVERIFY(!table.contains('\r') && !table.contains('\t') && !table.contains('\x1b') &&
                !table.contains('\x7F'));
        // In tab-separated text a tab in the name would also start a new cell, so the same
        // replacement is needed there.
        QCOMPARE(table_as_tsv({{"Log"}, {name}}), QString("Log\nTwo lines\n"));
    }

    void the_session_export_writes_each_stamp_from_its_digits_or_the_files_text_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("row");
        // The fields are log, start, stop, seconds, time, recovered and note. The two commas at
        // the end are the last two left empty.
        QTest::newRow("the program's form")
            << QByteArray("21-12-26 22:00:00 | 22-12-26 01:00:00 | TIME: 03:00:00")
            << QByteArray("W,2026-12-21T22:00:00,2026-12-22T01:00:00,10800,03:00:00,,");
        QTest::newRow("a recovered session")
            << QByteArray("21-12-26 22:00:00 | 22-12-26 01:00:00 | TIME: 03:00:00 | Recovered "
                          "session")
            << QByteArray("W,2026-12-21T22:00:00,2026-12-22T01:00:00,10800,03:00:00,yes,");
        // 4 days and 4 hours are 345600 + 14400 = 360000 seconds; the time column counts on in
        // hours, 100:00:00, and has no day part.
        QTest::newRow("a hundred hours and more")
            << QByteArray("01-12-26 09:00:00 | 05-12-26 13:00:00 | TIME: 4d 04:00:00")
            << QByteArray("W,2026-12-01T09:00:00,2026-12-05T13:00:00,360000,100:00:00,,");
        QTest::newRow("one-digit numbers a hand wrote")
            << QByteArray("1-2-27 9:05:07 | 1-2-27 10:5:7 | TIME: 01:00:00")
            << QByteArray("W,2027-02-01T09:05:07,2027-02-01T10:05:07,3600,01:00:00,,");
        // The 3600 seconds can only come from the TIME field here, as there is no stop to reckon
        // with.
        QTest::newRow("no stop field: the start as it reads, no stop")
            << QByteArray("01-12-26 09:00:00 | TIME: 01:00:00")
            << QByteArray("W,2026-12-01T09:00:00,,3600,01:00:00,,");
        QTest::newRow("a start that does not read, as the file holds it")
            << QByteArray("about nine | 01-12-26 10:00:00 | TIME: 01:00:00")
            << QByteArray("W,about nine,2026-12-01T10:00:00,3600,01:00:00,,");
        QTest::newRow("a stop a spreadsheet would run, guarded")
            << QByteArray("01-12-26 09:00:00 | =1+1 | TIME: 01:00:00")
            << QByteArray("W,2026-12-01T09:00:00,'=1+1,3600,01:00:00,,");
        // The byte FF never occurs in UTF-8; it comes out as U+FFFD, whose three bytes are EF BF
        // BD.
        QTest::newRow("bytes that are no UTF-8, replaced as shown")
            << QByteArray("01-12-26 09:00:00 | b\xFFg | TIME: 01:00:00")
            << QByteArray("W,2026-12-01T09:00:00,b\xEF\xBF\xBDg,3600,01:00:00,,");
        // The apostrophe goes in front of the +, then the whole field is quoted and the quotes
        // inside it doubled.
        QTest::newRow("a note last, a bar in it kept and a formula guarded")
            << QByteArray("21-12-26 22:00:00 | 22-12-26 01:00:00 | TIME: 03:00:00 | Recovered "
                          "session | Note: +1 | \"call\"")
            << QByteArray("W,2026-12-21T22:00:00,2026-12-22T01:00:00,10800,03:00:00,yes,"
                          "\"'+1 | \"\"call\"\"\"");
    }

    void the_session_export_writes_each_stamp_from_its_digits_or_the_files_text() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, row);
        QTemporaryDir dir;
        write_bytes(dir.filePath("W.txt"), line + "\n");
        ReportRequest request;
        request.log_folder = dir.path();
        QByteArray out;
        write_session_csv(request, [&](QByteArrayView piece) { out += piece; });
        // The whole output is compared, so a second row or a missing CR LF fails as well.
        QCOMPARE(out, session_csv_header() + row + "\r\n");
    }
};

QTEST_GUILESS_MAIN(TestReportOutput)
#include "test_report_output.moc"
