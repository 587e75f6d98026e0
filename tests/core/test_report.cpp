// The report engine and its outputs: "All time" by log is calculate_total for every log, on
// random and damaged folders; time falls on the right days across midnights and clock changes;
// periods, weeks from two locales, undated lines, and the exact CSV bytes.
#include "byte_text.h"
#include "log_file.h"
#include "log_store_error.h"
#include "plain_session.h"
#include "report.h"
#include "report_output.h"
#include "statistics.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <random>

using namespace pellomar;
using pellomar::test::write_bytes;

namespace {

// The random logs are stamped in this zone and read back in it, so a session's stamps and its
// duration agree across clock changes too. Reading them in another zone would make sessions that
// cover a clock change disagree with their duration, and their time would then fall on other days.
const QTimeZone BERLIN("Europe/Berlin");

// Sets the folder and leaves the rest at its defaults, and tests depend on those defaults: grouped
// by log, over all time, for all logs of the folder. A test that needs a fixed result across clock
// changes sets the zone itself.
ReportRequest request_for(const QString& folder) {
    ReportRequest request;
    request.log_folder = folder;
    return request;
}

// "2026-12-21=7200 2026-12-22=7200": each first-level row's value and seconds.
QString days_of(const Report& report) {
    // Reads the first level only, so a nested report shows its outer rows without their children.
    // An empty report gives an empty string, as the group is looked at inside the loop.
    QStringList parts;
    for (const ReportRow& row : report.rows)
        parts << group_value(report.groups[0], row.key, report.first_day_of_week) +
                     QLatin1Char('=') + QString::number(row.figures.seconds);
    return parts.join(QLatin1Char(' '));
}

// One draw picks the form: 18 times in 20 the program's own, once the short form, once no stamp at
// all. An unreadable start makes a session undated, while an unreadable stop puts its whole time
// on the start's day. Within the repeated hour of autumn, two different epochs give the same text.
QByteArray stamp(std::mt19937& random, qint64 epoch) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(epoch, BERLIN);
    // Now and then a stamp in the one-digit form a hand may write, or none that reads.
    switch (random() % 20) {
    case 0:
        return "garbage";
    case 1:
        return when.toString("d-M-yy H:m:s").toLatin1();
    default:
        return when.toString("dd-MM-yy HH:mm:ss").toLatin1();
    }
}

// A log as years of use and hand edits leave it. Sets `disagree` when a line reads
// differently for its own total and for the total of all logs.
QByteArray random_log(std::mt19937& random, bool& disagree) {
    // The byte order mark comes first in one log out of four. A test that joins several of these
    // logs into one file therefore also gets a mark in the middle of the file, in front of an
    // ordinary line.
    QByteArray bytes = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    const char* const ends[] = {"\n", "\r\n", "\r"};
    // One line end is picked for the whole log. Mixed line ends within a file come about where a
    // test joins several logs.
    const char* const end = ends[random() % 3];
    // The first start lies between November 2023 and February 2025, and up to 59 steps of less
    // than 200'000 s follow it. So the logs of a folder spread over 2024 and its clock changes,
    // which the tests with a period in 2024 need to have anything to count.
    qint64 epoch = 1'700'000'000 + qint64(random() % 40'000'000);
    // Zero lines is a case of its own: the log is then empty or holds just the mark, has no
    // session, and gets no row in a report by log.
    const int lines = int(random() % 60);
    for (int i = 0; i < lines; ++i) {
        epoch += qint64(random() % 200'000);
        // Up to 199'999 s is a little over 55 hours, so a session can cross three midnights: one
        // started at 23:00 meets them after 1, 25 and 49 hours. Steps between starts have the same
        // range, so sessions may overlap.
        const qint64 seconds = qint64(random() % 200'000);
        const QByteArray start = stamp(random, epoch);
        // Most stops agree with the duration; some are off by a second or by hours.
        const qint64 drift = random() % 8 == 0 ? qint64(random() % 20'000) : qint64(random() % 2);
        // A stop up to 2 s off the duration still has its session split at midnight, and one
        // further off puts all of it on the start's day, as the rows of time_falls_on_its_days
        // show. The drift sends random sessions down both ways.
        const QByteArray stop = stamp(random, epoch + seconds + drift);
        const QByteArray duration = format_time(double(seconds)).toLatin1();
        QByteArray line = start + " | " + stop + " | TIME: " + duration;
        // Eight of the sixteen draws change the line and the other eight leave it as it is, so
        // readable and damaged lines stand next to each other in a log.
        switch (random() % 16) {
        case 0:
            line += " | Recovered session";
            break;
        case 1:
            // This duration is a session with 0 seconds: it raises the count of sessions and
            // leaves the time alone. The next case, 1:2:3, does read, as 3723 s.
            line = start + " | " + stop + " | TIME: 90s";
            break;
        case 2:
            line = start + " | " + stop + " | TIME: 1:2:3";
            break;
        case 3:
            // Without the blank after "TIME:" the two totals read the line differently. A duration
            // of zero adds nothing either way, so it does not set the flag. The flag is never
            // cleared here: the caller starts it at false and it gathers over all logs of a
            // folder.
            line = start + " | " + stop + " | TIME:" + duration;
            disagree = disagree || seconds != 0;
            break;
        case 4:
            line = "TOTAL: " + duration;
            break;
        case 5:
            line = "notes typed by hand";
            break;
        case 6:
            line = "  " + line + "  ";
            break;
        case 7:
            // A duration without any stamps is still a session, but an undated one: it counts in
            // all time and drops out of a period.
            line = "TIME: " + duration;
            break;
        default:
            break;
        }
        // The last line gets its end as well, so a caller can append another line or another log
        // without the two running together.
        bytes += line + end;
    }
    return bytes;
}

// Refusing is a correct answer, as the general reading then takes the line. The value a test must
// never see is otherwise: the byte reading took the line and got something else out of it.
enum class Reading { refused, alike, otherwise };

// What the byte reading makes of line (followed by end and more text): refused, or taken and
// read as the general reading reads the line the line cutting finds there, the next line found
// where the cutting finds it, or read otherwise.
Reading plain_reading_of(log_bytes::layout::LayoutCheck check, const QByteArray& line,
                         const QByteArray& end, log_bytes::layout::DateMemory& starts,
                         log_bytes::layout::DateMemory& stops) {
    using namespace log_bytes::layout;
    // The text after the line gives the reading bytes to look at beyond the line's end, and gives
    // the cutting a second line whose start can be compared. The array is const, so data() returns
    // the same buffer at each call; the comparison of pointers at the end depends on that.
    const QByteArray bytes = line + end + "next line, long enough to read eight bytes past it";
    const char* const begin = bytes.data();
    const char* const bytes_end = begin + bytes.size();
    PlainSession plain;
    // The way of checking is a template argument, so a value known only at run time has to be
    // turned into one of two calls. Whatever is not sse2 runs as bytewise here and in
    // plain_line_length, so a further way of checking would need its own branch in both.
    const char* const next =
        check == LayoutCheck::sse2
            ? read_plain_session<LayoutCheck::sse2>(begin, bytes_end, starts, stops, plain)
            : read_plain_session<LayoutCheck::bytewise>(begin, bytes_end, starts, stops, plain);
    if (!next)
        return Reading::refused;
    // The second view is fetched for its address alone: it is where the next line starts. With CR
    // LF, a byte reading that stopped after the CR would return a pointer one byte short of it and
    // count as otherwise.
    log_bytes::LineCursor lines(bytes.data(), bytes.data() + bytes.size());
    QByteArrayView first;
    QByteArrayView second;
    lines.next(first);
    lines.next(second);
    // If the general reading finds no session, or one of its stamps does not read, the optionals
    // stay empty and the result is otherwise: the byte reading must not take a line that the
    // general reading would not.
    const std::optional<SessionLine> session = read_session_line(first);
    const auto start = session ? read_stamp(session->start) : std::nullopt;
    const auto stop = session ? read_stamp(session->stop) : std::nullopt;
    // The byte reading keeps a stamp as a day number and a second of that day, so the general
    // stamp is brought to the same two numbers before they are compared. 01:15:00 becomes second
    // 4500.
    const auto second_of = [](const Stamp& s) {
        return qint64(s.time.msecsSinceStartOfDay() / 1000);
    };
    if (!start || !stop || session->own_seconds != plain.seconds ||
        start->date.toJulianDay() != plain.start_day || second_of(*start) != plain.start_second ||
        stop->date.toJulianDay() != plain.stop_day || second_of(*stop) != plain.stop_second ||
        next != second.data())
        return Reading::otherwise;
    return Reading::alike;
}

// How many bytes of bytes the byte reading takes as one line with its end, or -1 when it
// refuses it or reads another duration than the line's one hour.
qsizetype plain_line_length(log_bytes::layout::LayoutCheck check, const QByteArray& bytes) {
    using namespace log_bytes::layout;
    // Unlike plain_reading_of, this puts nothing behind the bytes: the line may end exactly where
    // the buffer ends, which is the case that the block search has to handle without its next
    // block. New date memories per call keep one length from helping the next.
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    DateMemory starts;
    DateMemory stops;
    PlainSession plain;
    const char* const next =
        check == LayoutCheck::sse2
            ? read_plain_session<LayoutCheck::sse2>(begin, end, starts, stops, plain)
            : read_plain_session<LayoutCheck::bytewise>(begin, end, starts, stops, plain);
    return next && plain.seconds == 3600 ? next - begin : -1;
}

// Compares both levels of two reports, row by row in their order, by key and figures. The totals,
// the first and last day and the sessions left out are not looked at, so a caller compares those
// itself.
bool same_rows(const Report& a, const Report& b) {
    const auto same = [](std::span<const ReportRow> x, std::span<const ReportRow> y,
                         const auto& children_same) {
        // The sizes come first because the loop uses one index for both spans; a shorter second
        // span would be read past its end.
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!(x[i].key == y[i].key) || !(x[i].figures == y[i].figures) ||
                !children_same(x[i], y[i]))
                return false;
        return true;
    };
    // Ends the descent at the second level, the deepest grouping that these tests ask for.
    // Children are compared by the same lambda as rows, with this as their own check for children.
    const auto no_children = [](const ReportRow&, const ReportRow&) { return true; };
    return same(a.rows, b.rows, [&](const ReportRow& x, const ReportRow& y) {
        return same(children_of(a, x), children_of(b, y), no_children);
    });
}

// The program's lines with a tab between each stamp's date and time: the general reading reads
// them as before, the byte reading never takes them.
QByteArray tabbed(const QByteArray& bytes) {
    // Only the blank after a date of two-digit parts is replaced, so the blanks around the bars
    // and after "TIME:" stay. Going through Latin-1 turns each byte into one character and back,
    // which keeps a byte order mark and any other byte as it was.
    static const QRegularExpression stamp_blank(QStringLiteral("(\\d\\d-\\d\\d-\\d\\d) "));
    return QString::fromLatin1(bytes).replace(stamp_blank, QStringLiteral("\\1\t")).toLatin1();
}

// A report's cells in their order: the places of their groups and their time.
using Cells = std::vector<std::pair<std::pair<qint64, qint64>, qint64>>;

// A group's place in the natural order: logs by the order of the finest report's rows, dates
// by day, "(undated)" last; weeks start on Sunday.
qint64 group_place(ReportGroup group, qint64 log, QDate day) {
    // The log comes before the test for a valid day, since an undated cell still belongs to its
    // log. The invalid day comes before week and month, which need a real date. Example: Wednesday
    // 1 January 2025 has the place of Sunday 29 December 2024 by week and of 1 January by month.
    if (group == ReportGroup::log)
        return log;
    if (!day.isValid())
        return std::numeric_limits<qint64>::max();
    if (group == ReportGroup::week)
        return week_start(day, Qt::Sunday).toJulianDay();
    if (group == ReportGroup::month)
        return QDate(day.year(), day.month(), 1).toJulianDay();
    return day.toJulianDay();
}

// Gives a row of a report the same number that group_place gives the days under it, so that the
// two sides can be compared. A log that the finest report does not have gets the place after its
// last row, which no rolled-up cell has, and the comparison fails.
qint64 key_place(ReportGroup group, const ReportKey& key, const Report& finest) {
    if (group != ReportGroup::log)
        return group_place(group, 0, key.date);
    const auto row = std::find_if(finest.rows.begin(), finest.rows.end(),
                                  [&](const ReportRow& r) { return r.key.log == key.log; });
    return row - finest.rows.begin();
}

// Flattens a report into cells without sorting them. As rolled_up returns its cells sorted,
// comparing the two checks the order of the rows as well as their time. In a nested report only
// the children become cells, and a row's own sum is not looked at.
Cells cells_of(const Report& report, const Report& finest) {
    Cells cells;
    for (const ReportRow& row : report.rows) {
        const qint64 first = key_place(report.groups[0], row.key, finest);
        if (report.groups.size() < 2)
            cells.push_back({{first, 0}, row.figures.seconds});
        for (const ReportRow& child : children_of(report, row))
            cells.push_back(
                {{first, key_place(report.groups[1], child.key, finest)}, child.figures.seconds});
    }
    return cells;
}

// The finest report, by log then day, added up by other groups.
Cells rolled_up(const Report& finest, const std::vector<ReportGroup>& groups) {
    // The map both adds up and sorts. Two days of one log in the same week, with 3600 s and 1800
    // s, become one cell of 5400 s. A day with 0 s still makes its cell, so the report has to keep
    // such rows too. One-level groupings use 0 as second place, as cells_of does.
    std::map<std::pair<qint64, qint64>, qint64> sums;
    for (size_t log = 0; log < finest.rows.size(); ++log)
        for (const ReportRow& day : children_of(finest, finest.rows[log]))
            sums[{group_place(groups[0], qint64(log), day.key.date),
                  groups.size() > 1 ? group_place(groups[1], qint64(log), day.key.date) : 0}] +=
                day.figures.seconds;
    return Cells(sums.begin(), sums.end());
}

} // namespace

// Qt Test runs each private slot as a test and feeds it from the slot of the same name ending in
// _data, if there is one. The class has no fields and the tests make their own temporary folders,
// so they do not depend on the order they run in.
class TestReport : public QObject {
    Q_OBJECT

  private slots:
    // Grouped by note: "what did I do" per day or per log, the sessions without a note under
    // "(no note)", time cut at midnight as by day, and the same total as by log.
    void by_note_data() {
        // An expected row reads label=sessions:seconds, with its children in square brackets. For
        // "invoice" over all time that is one hour and two hours in Work and one hour in Admin: 3
        // sessions and 3600 + 7200 + 3600 = 14400 s.
        QTest::addColumn<QString>("by");
        QTest::addColumn<bool>("january");
        QTest::addColumn<QString>("rows");
        QTest::newRow("by note, all time")
            << "note" << false << "invoice=3:14400 lost=1:600 (no note)=1:1800";
        // The session from 23:00 to 01:00 gives 3600 s to each day and counts as a session in both
        // rows. The rows' sessions thus add up to 5, although January has 4 sessions. The "lost"
        // one has no readable start and is not in any period.
        QTest::newRow("by day, then note: a session over midnight in both days")
            << "day,note" << true
            << "05-01-27 Tue=3:9000[invoice=2:7200 (no note)=1:1800] "
               "06-01-27 Wed=1:3600[invoice=1:3600] 07-01-27 Thu=1:3600[invoice=1:3600]";
        QTest::newRow("by note, then log") << "note,log" << true
                                           << "invoice=3:14400[Admin=1:3600 Work=2:10800] "
                                              "(no note)=1:1800[Work=1:1800]";
    }
    void by_note() {
        QFETCH(QString, by);
        QFETCH(bool, january);
        QFETCH(QString, rows);
        QTemporaryDir dir;
        write_bytes(dir.filePath("Work.txt"),
                    "05-01-27 09:00:00 | 05-01-27 10:00:00 | TIME: 01:00:00 | Note: invoice\n"
                    "05-01-27 11:00:00 | 05-01-27 11:30:00 | TIME: 00:30:00\n"
                    "06-01-27 23:00:00 | 07-01-27 01:00:00 | TIME: 02:00:00 | Recovered session "
                    "| Note: invoice\n"
                    "?? | 05-01-27 12:00:00 | TIME: 00:10:00 | Note: lost\n"
                    "TOTAL: 03:40:00\n");
        // A second log with the same note: by note its session joins those of Work, and by note
        // then log it becomes a child of its own.
        write_bytes(dir.filePath("Admin.txt"),
                    "05-01-27 14:00:00 | 05-01-27 15:00:00 | TIME: 01:00:00 | Note: invoice\n");
        ReportRequest request = request_for(dir.path());
        request.zone = BERLIN;
        if (january)
            request.span = DateSpan{QDate(2027, 1, 1), QDate(2027, 1, 31)};
        // A request starts out grouped by log. Without emptying the list, that would stay the
        // first level and the groupings of the row would come after it.
        request.groups.clear();
        for (const QString& name : by.split(','))
            request.groups.push_back(name == "note"  ? ReportGroup::note
                                     : name == "day" ? ReportGroup::day
                                                     : ReportGroup::log);
        const Report report = run_report(request);
        QStringList shown;
        for (const ReportRow& row : report.rows) {
            QString text =
                group_label(report.groups[0], row.key, report.first_day_of_week) +
                QStringLiteral("=%1:%2").arg(row.figures.sessions).arg(row.figures.seconds);
            if (by.contains(',')) {
                QStringList children;
                for (const ReportRow& child : children_of(report, row))
                    children << group_label(report.groups[1], child.key, report.first_day_of_week) +
                                    QStringLiteral("=%1:%2")
                                        .arg(child.figures.sessions)
                                        .arg(child.figures.seconds);
                text += '[' + children.join(' ') + ']';
            }
            shown << text;
        }
        QCOMPARE(shown.join(' '), rows);
        // The same sessions and time as by log.
        ReportRequest by_log = request;
        // The copy keeps the folder, zone and period and changes the grouping alone, so a
        // difference in the totals can only come from grouping by note.
        by_log.groups = {ReportGroup::log};
        const Report logs = run_report(by_log);
        QCOMPARE(report.total, logs.total);
        QCOMPARE(report.undated_left_out, logs.undated_left_out);
        QCOMPARE(report.first_day, logs.first_day);
    }

    void all_time_by_log_is_each_logs_total_on_random_and_damaged_folders() {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            QTemporaryDir dir;
            // The generator's sequence for a seed is fixed by the C++ standard, and the draws are
            // reduced with % rather than by a library distribution, whose results may differ
            // between libraries. So the seed in a failure message rebuilds the same folder
            // elsewhere.
            std::mt19937 random(seed);
            bool disagree = false;
            const int logs = 1 + int(random() % 6);
            for (int log = 0; log < logs; ++log)
                write_bytes(dir.filePath(QStringLiteral("log %1.txt").arg(log)),
                            random_log(random, disagree));
            ReportRequest request = request_for(dir.path());
            request.zone = BERLIN;
            const Report by_log = run_report(request);
            // A log without a session has no row.
            qint64 own_sum = 0;
            for (int log = 0; log < logs; ++log) {
                const QString name = QStringLiteral("log %1").arg(log);
                const auto row =
                    std::find_if(by_log.rows.begin(), by_log.rows.end(),
                                 [&](const ReportRow& r) { return r.key.log == name; });
                const qint64 own = test::fresh_total(dir.filePath(name + ".txt"));
                // A log without a row must have a total of 0 of its own. A log with time whose row
                // went missing therefore fails here instead of being passed over.
                const qint64 shown = row == by_log.rows.end() ? 0 : row->figures.seconds;
                QVERIFY2(shown == own,
                         qPrintable(QStringLiteral("seed %1, %2").arg(seed).arg(name)));
                own_sum += own;
            }
            QCOMPARE(by_log.total.seconds, own_sum);
            // The total over all logs reads "TIME:" without its blank differently from a log's own
            // total, so the two can be compared only where no line of the folder is written that
            // way. The log by log comparison above holds in either case.
            if (!disagree)
                QCOMPARE(by_log.total.seconds, test::fresh_total_all_logs(dir.path()));
            QCOMPARE(by_log.total.sessions, test::fresh_counts(dir.path()).total_sessions);

            // Cut at midnights, the time only moves between days: every grouping and nesting
            // adds up to the same total, and each row to its children.
            for (const auto& groups :
                 std::vector<std::vector<ReportGroup>>{{ReportGroup::day},
                                                       {ReportGroup::week, ReportGroup::day},
                                                       {ReportGroup::month, ReportGroup::log},
                                                       {ReportGroup::log, ReportGroup::week}}) {
                // The same request is used again with its folder, zone and missing period, so the
                // report by log stays the yardstick. The total is compared as a whole: a session
                // cut at midnight may appear in several rows but counts once in it.
                request.groups = groups;
                const Report report = run_report(request);
                QCOMPARE(report.total, by_log.total);
                qint64 rows_sum = 0;
                for (const ReportRow& row : report.rows) {
                    rows_sum += row.figures.seconds;
                    if (groups.size() < 2)
                        continue;
                    qint64 children_sum = 0;
                    for (const ReportRow& child : children_of(report, row))
                        children_sum += child.figures.seconds;
                    QCOMPARE(children_sum, row.figures.seconds);
                }
                QCOMPARE(rows_sum, report.total.seconds);
            }
        }
    }

    // The finest report, by log then day, rolled up by hand into every other grouping gives
    // that grouping's keys, in their order, with their time: each way of building the rows
    // puts every cell under its groups and adds up the cells that fall together.
    void every_grouping_is_the_finest_one_rolled_up() {
        // The two loops over these four give 16 groupings: 12 nested ones and, where both are the
        // same, 4 of a single level.
        const std::vector<ReportGroup> all{ReportGroup::log, ReportGroup::day, ReportGroup::week,
                                           ReportGroup::month};
        for (unsigned seed = 1; seed <= 12; ++seed) {
            QTemporaryDir dir;
            std::mt19937 random(seed);
            bool disagree = false;
            for (int log = 0; log < 5; ++log)
                write_bytes(dir.filePath(QStringLiteral("log %1.txt").arg(log)),
                            random_log(random, disagree));
            ReportRequest request = request_for(dir.path());
            request.zone = BERLIN;
            // group_place starts its weeks on Sunday, so the report must as well. With Monday
            // here, a Sunday's time would lie in different weeks on the two sides.
            request.first_day_of_week = Qt::Sunday;
            request.groups = {ReportGroup::log, ReportGroup::day};
            const Report finest = run_report(request);
            // Guards the comparisons below: if the finest report had no cells, both sides could be
            // empty and agree without showing anything.
            QVERIFY(!finest.children.empty());
            for (const ReportGroup first : all) {
                for (const ReportGroup second : all) {
                    request.groups =
                        second != first ? std::vector{first, second} : std::vector{first};
                    QVERIFY2(cells_of(run_report(request), finest) ==
                                 rolled_up(finest, request.groups),
                             qPrintable(QStringLiteral("seed %1, groups %2 %3")
                                            .arg(seed)
                                            .arg(int(first))
                                            .arg(int(second))));
                }
            }
        }
    }

    // Many logs are read by several threads at once: the report is the one its logs give one
    // by one, in the same order.
    void a_folder_of_many_logs_reads_as_its_logs_one_by_one() {
        QTemporaryDir dir;
        std::mt19937 random(7);
        bool disagree = false;
        for (int log = 0; log < 40; ++log)
            write_bytes(dir.filePath(QStringLiteral("log %1.txt").arg(log)),
                        random_log(random, disagree));
        ReportRequest request = request_for(dir.path());
        request.zone = BERLIN;
        request.groups = {ReportGroup::log, ReportGroup::day};
        const Report whole = run_report(request);
        const auto same = [](const ReportRow& a, const ReportRow& b) {
            return a.key == b.key && a.figures == b.figures;
        };
        ReportFigures total;
        size_t row = 0;
        // The names come in the order in which the whole report has its rows, so one index walks
        // along with them. Names include logs without a session; those have no row and must not
        // move the index.
        for (const QString& name : report_log_names(dir.path())) {
            request.log = name;
            const Report one = run_report(request);
            total.sessions += one.total.sessions;
            total.seconds += one.total.seconds;
            if (one.rows.empty())
                continue;
            // Stops the test before the index runs past the rows, when the single logs give more
            // rows than the whole report. The comparison after the loop catches the opposite, rows
            // that no single log accounts for.
            QVERIFY(row < whole.rows.size());
            QVERIFY2(same(whole.rows[row], one.rows[0]), qPrintable(name));
            const auto days = children_of(whole, whole.rows[row]);
            const auto own_days = children_of(one, one.rows[0]);
            QVERIFY2(std::equal(days.begin(), days.end(), own_days.begin(), own_days.end(), same),
                     qPrintable(name));
            ++row;
        }
        QCOMPARE(row, whole.rows.size());
        QCOMPARE(whole.total, total);
        // An empty name asks for all logs again. The whole report is by log then day, the form
        // that rolled_up needs as its finest report, so it can also serve to check the rows built
        // the other way round.
        request.log.clear();
        request.groups = {ReportGroup::day, ReportGroup::log};
        QVERIFY(cells_of(run_report(request), whole) == rolled_up(whole, request.groups));
    }

    void time_falls_on_its_days_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("days");
        QTest::newRow("within one day")
            << QByteArray("21-12-26 09:00:00 | 21-12-26 10:30:00 | TIME: 01:30:00") << "UTC"
            << "2026-12-21=5400";
        QTest::newRow("over midnight, on both days")
            << QByteArray("21-12-26 22:00:00 | 22-12-26 02:00:00 | TIME: 04:00:00") << "UTC"
            << "2026-12-21=7200 2026-12-22=7200";
        QTest::newRow("over two midnights, a whole day between")
            << QByteArray("21-12-26 23:00:00 | 23-12-26 01:00:00 | TIME: 1d 02:00:00") << "UTC"
            << "2026-12-21=3600 2026-12-22=86400 2026-12-23=3600";
        // The 2 s between stop and duration are not counted anywhere: the second day gets what is
        // left of the duration, 14400 - 7200 = 7200 s, and not the 7202 s that the stop would
        // give.
        QTest::newRow("stop 2 s after the duration still splits")
            << QByteArray("21-12-26 22:00:00 | 22-12-26 02:00:02 | TIME: 04:00:00") << "UTC"
            << "2026-12-21=7200 2026-12-22=7200";
        QTest::newRow("stamps 3 s off the duration: all on the start's day")
            << QByteArray("21-12-26 22:00:00 | 22-12-26 02:00:03 | TIME: 04:00:00") << "UTC"
            << "2026-12-21=14400";
        QTest::newRow("a stop that does not read: all on the start's day")
            << QByteArray("21-12-26 22:00:00 | tomorrow | TIME: 04:00:00") << "UTC"
            << "2026-12-21=14400";
        // On 29 March 2026 the clock in Berlin jumps from 02:00 to 03:00. One hour before midnight
        // and three real hours up to 04:00 make the 4 h of the duration, so the session is split.
        // The next row reads the same stamps as 5 h and keeps everything on the start's day.
        QTest::newRow("clock forward in the night: 5 h on the clock are 4 h")
            << QByteArray("28-03-26 23:00:00 | 29-03-26 04:00:00 | TIME: 04:00:00")
            << "Europe/Berlin"
            << "2026-03-28=3600 2026-03-29=10800";
        QTest::newRow("the same stamps without a clock change disagree with 4 h")
            << QByteArray("28-03-26 23:00:00 | 29-03-26 04:00:00 | TIME: 04:00:00") << "UTC"
            << "2026-03-28=14400";
        QTest::newRow("clock back in the night: 6 h on the clock are 7 h")
            << QByteArray("24-10-26 22:00:00 | 25-10-26 04:00:00 | TIME: 07:00:00")
            << "Europe/Berlin"
            << "2026-10-24=7200 2026-10-25=18000";
        // 02:30 comes twice on 25 October 2026, and the duration decides which one is meant: 4:30
        // h less the hour before midnight leaves 3:30 h, or 12600 s, which fits the second. The
        // next row, an hour shorter, fits the first.
        QTest::newRow("a stop in the repeated hour, read the second time round")
            << QByteArray("24-10-26 23:00:00 | 25-10-26 02:30:00 | TIME: 04:30:00")
            << "Europe/Berlin"
            << "2026-10-24=3600 2026-10-25=12600";
        QTest::newRow("a stop in the repeated hour, read the first time round")
            << QByteArray("24-10-26 23:00:00 | 25-10-26 02:30:00 | TIME: 03:30:00")
            << "Europe/Berlin"
            << "2026-10-24=3600 2026-10-25=9000";
        // The same choice for a start. From the first 02:30 to the end of a day of 25 hours are
        // 22:30 h, or 81000 s; from the second it is an hour less, 77400 s. The half hour after
        // midnight is 1800 s in both.
        QTest::newRow("a start in the repeated hour, read the first time round")
            << QByteArray("25-10-26 02:30:00 | 26-10-26 00:30:00 | TIME: 23:00:00")
            << "Europe/Berlin"
            << "2026-10-25=81000 2026-10-26=1800";
        QTest::newRow("a start in the repeated hour, read the second time round")
            << QByteArray("25-10-26 02:30:00 | 26-10-26 00:30:00 | TIME: 22:00:00")
            << "Europe/Berlin"
            << "2026-10-25=77400 2026-10-26=1800";
        // The stop lies exactly on midnight, so the next day gets no row, not even one with 0 s.
        QTest::newRow("a day of 25 hours is one day")
            << QByteArray("25-10-26 00:00:00 | 26-10-26 00:00:00 | TIME: 1d 01:00:00")
            << "Europe/Berlin"
            << "2026-10-25=90000";
        QTest::newRow("a leap day")
            << QByteArray("28-02-28 23:30:00 | 01-03-28 00:30:00 | TIME: 1d 01:00:00") << "UTC"
            << "2028-02-28=1800 2028-02-29=86400 2028-03-01=1800";
        QTest::newRow("hand-made 90s adds nothing, as in the log's total")
            << QByteArray("21-12-26 9:00:00 | 21-12-26 9:01:30 | TIME: 90s") << "UTC"
            << "2026-12-21=0";
        QTest::newRow("hand-made 1:2:3 is 3723 s")
            << QByteArray("1-2-26 9:00:00 | 1-2-26 10:02:03 | TIME: 1:2:3") << "UTC"
            << "2026-02-01=3723";
        QTest::newRow("a recovered session counts like others")
            << QByteArray("21-12-26 09:00:00 | 21-12-26 09:01:00 | TIME: 00:01:00 | Recovered "
                          "session")
            << "UTC"
            << "2026-12-21=60";
        QTest::newRow("no stop field: dated by its start")
            << QByteArray("01-12-26 09:00:00 | TIME: 01:00:00") << "UTC"
            << "2026-12-01=3600";
        QTest::newRow("a start that does not read: undated")
            << QByteArray("soon | 21-12-26 09:01:00 | TIME: 00:01:00") << "UTC"
            << "(undated)=60";
    }

    void time_falls_on_its_days() {
        QFETCH(QByteArray, line);
        QFETCH(QString, zone);
        QFETCH(QString, days);
        QTemporaryDir dir;
        // The TOTAL line fits few of the rows, and the expected seconds come from the session line
        // alone. It must not count as a session either, which the last check of this test holds to
        // one.
        write_bytes(dir.filePath("Work.txt"), line + "\nTOTAL: 01:00:00\n");
        ReportRequest request = request_for(dir.path());
        request.groups = {ReportGroup::day};
        request.zone = QTimeZone(zone.toLatin1());
        // An id that the system's time zone data does not know gives an invalid zone. This check
        // makes that the reported failure, rather than a puzzling difference in the days.
        QVERIFY(request.zone.isValid());
        const Report report = run_report(request);
        QCOMPARE(days_of(report), days);
        QCOMPARE(report.total.sessions, qint64(1));
    }

    void periods_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<ReportPeriod>("period");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The locales differ in their first day of the week: Monday for de_DE, Sunday for en_US.
        // The first and last date of a period both belong to it.
        const QString de = "de_DE", us = "en_US";
        QTest::newRow("this month on its last day")
            << QDate(2026, 12, 31) << ReportPeriod::this_month << de << QDate(2026, 12, 1)
            << QDate(2026, 12, 31);
        QTest::newRow("last month in January is last year's December")
            << QDate(2027, 1, 15) << ReportPeriod::last_month << de << QDate(2026, 12, 1)
            << QDate(2026, 12, 31);
        QTest::newRow("last month of a leap year's March ends on the leap day")
            << QDate(2028, 3, 31) << ReportPeriod::last_month << de << QDate(2028, 2, 1)
            << QDate(2028, 2, 29);
        QTest::newRow("this month on a leap day") << QDate(2028, 2, 29) << ReportPeriod::this_month
                                                  << de << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        QTest::newRow("yesterday on New Year's Day")
            << QDate(2027, 1, 1) << ReportPeriod::yesterday << de << QDate(2026, 12, 31)
            << QDate(2026, 12, 31);
        QTest::newRow("this year") << QDate(2026, 6, 15) << ReportPeriod::this_year << de
                                   << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("last year on New Year's Eve")
            << QDate(2026, 12, 31) << ReportPeriod::last_year << de << QDate(2025, 1, 1)
            << QDate(2025, 12, 31);
        QTest::newRow("this week on a Sunday where weeks start on Monday")
            << QDate(2026, 12, 27) << ReportPeriod::this_week << de << QDate(2026, 12, 21)
            << QDate(2026, 12, 27);
        QTest::newRow("this week on a Sunday where weeks start on Sunday")
            << QDate(2026, 12, 27) << ReportPeriod::this_week << us << QDate(2026, 12, 27)
            << QDate(2027, 1, 2);
        // 5 January 2027 is a Tuesday, so its week starts on the 4th, and the one before runs from
        // Monday 28 December to Sunday 3 January.
        QTest::newRow("last week across the year's end")
            << QDate(2027, 1, 5) << ReportPeriod::last_week << de << QDate(2026, 12, 28)
            << QDate(2027, 1, 3);
        QTest::newRow("today") << QDate(2026, 2, 3) << ReportPeriod::today << us
                               << QDate(2026, 2, 3) << QDate(2026, 2, 3);
    }

    void periods() {
        QFETCH(QDate, today);
        QFETCH(ReportPeriod, period);
        QFETCH(QString, locale);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The date is handed in instead of taken from the clock, so the rows hold on any day. The
        // result is optional, and the check after it leaves the test before an empty one would be
        // read.
        const std::optional<DateSpan> span =
            period_dates(period, today, QLocale(locale).firstDayOfWeek());
        QVERIFY(span);
        QCOMPARE(span->from, from);
        QCOMPARE(span->to, to);
    }

    void weeks_are_labelled_with_their_dates_and_the_iso_number_where_they_start_on_monday() {
        const ReportKey monday{QString(), QDate(2026, 12, 21)};
        QCOMPARE(group_label(ReportGroup::week, monday, Qt::Monday),
                 QString("21-12-26 – 27-12-26 · W52"));
        QCOMPARE(group_value(ReportGroup::week, monday, Qt::Monday),
                 QString("2026-12-21 to 2026-12-27 (W52)"));
        // The same Sunday that ends the Monday week above starts this one. ISO numbers belong to
        // weeks from Monday to Sunday, so a week that starts on Sunday is shown without one.
        const ReportKey sunday{QString(), QDate(2026, 12, 27)};
        QCOMPARE(group_label(ReportGroup::week, sunday, Qt::Sunday),
                 QString("27-12-26 – 02-01-27"));
        QCOMPARE(group_value(ReportGroup::week, sunday, Qt::Sunday),
                 QString("2026-12-27 to 2027-01-02"));
        QCOMPARE(group_label(ReportGroup::day, sunday, Qt::Sunday), QString("27-12-26 Sun"));
        QCOMPARE(group_label(ReportGroup::month, monday, Qt::Monday), QString("December 2026"));
        // A key without a date stands for the undated sessions, whatever the date grouping.
        QCOMPARE(group_label(ReportGroup::month, ReportKey{}, Qt::Monday), QString("(undated)"));
    }

    void times_as_an_invoice_counts_them_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("hours");
        QTest::newRow("zero") << qint64(0) << "00:00:00"
                              << "0.00";
        // 97 h are 349200 s, and the 2530 s left are 42 min 10 s. As a decimal, 351730 / 3600 =
        // 97.7028, shown as 97.70.
        QTest::newRow("hours run past 24") << qint64(351730) << "97:42:10"
                                           << "97.70";
        // 18 s is exactly half of a hundredth of an hour (36 s) and must go up. The 17 s of the
        // next row lie just below the half, so the two rows together hold the limit in place.
        QTest::newRow("18 s round up to a hundredth") << qint64(18) << "00:00:18"
                                                      << "0.01";
        QTest::newRow("17 s round down") << qint64(17) << "00:00:17"
                                         << "0.00";
        QTest::newRow("past 100 hours") << qint64(360000 + 59) << "100:00:59"
                                        << "100.02";
        QTest::newRow("negative, a clock set back") << qint64(-300) << "-00:05:00"
                                                    << "-0.08";
    }

    void times_as_an_invoice_counts_them() {
        QFETCH(qint64, seconds);
        QFETCH(QString, clock);
        QFETCH(QString, hours);
        QCOMPARE(clock_hours_text(seconds), clock);
        QCOMPARE(decimal_hours_text(seconds), hours);
    }

    void undated_sessions_are_in_all_time_only_and_never_dropped_silently() {
        QTemporaryDir dir;
        // One dated session and three undated: 600 s with an unreadable start, 1200 s without
        // stamps, and one whose duration does not read and adds 0 s. That makes 4 sessions, with
        // 3600 s dated and 1800 s undated.
        write_bytes(dir.filePath("Acme.txt"),
                    "21-12-26 09:00:00 | 21-12-26 10:00:00 | TIME: 01:00:00\n"
                    "?? | 21-12-26 10:00:00 | TIME: 00:10:00\n"
                    "TIME: 00:20:00\n"
                    "x | y | TIME: abc\n");
        ReportRequest request = request_for(dir.path());
        request.groups = {ReportGroup::month};
        const Report all_time = run_report(request);
        QCOMPARE(days_of(all_time), QString("2026-12=3600 (undated)=1800"));
        QCOMPARE(all_time.total, (ReportFigures{4, 5400}));
        QCOMPARE(all_time.undated_left_out, qint64(0));

        request.span = DateSpan{QDate(2026, 12, 1), QDate(2026, 12, 31)};
        const Report december = run_report(request);
        QCOMPARE(days_of(december), QString("2026-12=3600"));
        // The count is of sessions, not of time: the one with 0 s is among the three, so it does
        // not vanish unnoticed either.
        QCOMPARE(december.undated_left_out, qint64(3));
        QCOMPARE(undated_note(december.undated_left_out),
                 QString("3 sessions without a readable start are not in this period"));
    }

    void a_period_takes_the_part_of_a_night_that_falls_into_it() {
        QTemporaryDir dir;
        write_bytes(dir.filePath("Acme.txt"),
                    "31-12-26 22:00:00 | 01-01-27 02:00:00 | TIME: 04:00:00\n"
                    "02-01-27 09:00:00 | 02-01-27 10:00:00 | TIME: 01:00:00\n");
        ReportRequest request = request_for(dir.path());
        request.span = DateSpan{QDate(2027, 1, 1), QDate(2027, 1, 31)};
        const Report january = run_report(request);
        // Two of the night's four hours fall after midnight and join the hour of 2 January. The
        // night counts as a session in January and again in December, so the sessions of single
        // months can add up to more than those of all time.
        QCOMPARE(january.total, (ReportFigures{2, 7200 + 3600}));
        request.span = DateSpan{QDate(2026, 12, 1), QDate(2026, 12, 31)};
        QCOMPARE(run_report(request).total, (ReportFigures{1, 7200}));
    }

    void one_log_of_the_folder_and_the_log_names_in_text_order() {
        QTemporaryDir dir;
        // No two names that differ in letter case only: on Windows they are one file.
        for (const char* name : {"beta", "Alpha", "Ärger", "Zeta"})
            write_bytes(dir.filePath(QString::fromUtf8(name) + ".txt"),
                        "01-01-26 09:00:00 | 01-01-26 09:01:00 | TIME: 00:01:00\n");
        // The order goes by character code, not by a language's alphabet: capitals come before
        // small letters, and "Ä" comes after all of a to z. The same names sorted for a locale
        // would come out differently.
        QCOMPARE(report_log_names(dir.path()),
                 QStringList({"Alpha", "Zeta", "beta", QString::fromUtf8("Ärger")}));
        ReportRequest request = request_for(dir.path());
        request.log = "beta";
        const Report report = run_report(request);
        QCOMPARE(report.rows.size(), size_t(1));
        QCOMPARE(report.rows[0].key.log, QString("beta"));
    }

    void a_cancelled_reading_ends_without_a_report() {
        QTemporaryDir dir;
        for (int log = 0; log < 12; ++log)
            write_bytes(dir.filePath(QString("Log %1.txt").arg(log)),
                        "21-12-26 09:00:00 | 21-12-26 10:30:00 | TIME: 01:30:00\n");
        // The request holds the address of the flag, not its value. The flag is already set when
        // the reading starts, and clearing it further down makes the same request run to its end,
        // so it has to outlive the calls.
        ReportRequest request = request_for(dir.path());
        std::atomic<bool> cancelled{true};
        request.cancelled = &cancelled;
        QVERIFY_THROWS_EXCEPTION(ReportCancelled, run_report(request));
        QVERIFY_THROWS_EXCEPTION(ReportCancelled,
                                 for_each_report_session(request, [](const ReportSession&) {}));
        cancelled = false;
        QCOMPARE(run_report(request).total, (ReportFigures{12, 12 * 5400}));
    }

    void an_empty_folder_gives_an_empty_report_and_a_missing_one_fails() {
        QTemporaryDir dir;
        const Report report = run_report(request_for(dir.path()));
        QVERIFY(report.rows.empty());
        // No sessions and no time, with first_day left invalid: an empty folder is a valid answer.
        // A folder that does not exist must throw instead, so that a wrong path does not look like
        // a period without work.
        QCOMPARE(report.total, ReportFigures{});
        QVERIFY(!report.first_day.isValid());
        QVERIFY_THROWS_EXCEPTION(LogStoreError, run_report(request_for(dir.filePath("gone"))));
        QVERIFY_THROWS_EXCEPTION(LogStoreError,
                                 for_each_report_session(request_for(dir.filePath("gone")),
                                                         [](const ReportSession&) {}));
    }

    void csv_fields_are_quoted_and_guarded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("plain") << "Acme" << QByteArray("Acme");
        QTest::newRow("a comma") << "Acme, Inc" << QByteArray("\"Acme, Inc\"");
        QTest::newRow("a quote doubled")
            << "the \"big\" one" << QByteArray("\"the \"\"big\"\" one\"");
        QTest::newRow("a line feed") << "a\nb" << QByteArray("\"a\nb\"");
        QTest::newRow("a carriage return") << "a\rb" << QByteArray("\"a\rb\"");
        QTest::newRow("non-ASCII as UTF-8")
            << QString::fromUtf8("Café ☕") << QString::fromUtf8("Café ☕").toUtf8();
    }

    void csv_fields_are_quoted_and_guarded() {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        // Quoting and the guard against formulas are two separate steps. A spreadsheet may take a
        // field that starts with one of the four signs below as a formula; the apostrophe in front
        // makes it text. None of the texts starts with such a sign, so the guard must return them
        // unchanged.
        QCOMPARE(csv_field(text), field);
        for (const QString start : {"=", "+", "-", "@"})
            QCOMPARE(formula_guarded(start + text), "'" + start + text);
        QCOMPARE(formula_guarded(text), text);
    }

    void the_table_csv_has_its_header_rows_and_total() {
        QTemporaryDir dir;
        write_bytes(dir.filePath("=SUM(A1).txt"),
                    "21-12-26 09:00:00 | 21-12-26 10:00:00 | TIME: 01:00:00\n");
        write_bytes(dir.filePath("Acme, Inc.txt"),
                    "21-12-26 22:00:00 | 22-12-26 01:00:00 | TIME: 03:00:00\n");
        ReportRequest request = request_for(dir.path());
        // Acme's session runs over midnight and has two rows, 7200 s and 3600 s, each with 1
        // session, while TOTAL counts it once: 2 sessions, not 3. TOTAL leaves the second group
        // column empty, hence its two commas; with one group there is one.
        request.groups = {ReportGroup::day, ReportGroup::log};
        QCOMPARE(report_csv(run_report(request)),
                 QByteArray("\xEF\xBB\xBF"
                            "Day,Log,Sessions,Seconds,Time,Hours\r\n"
                            "2026-12-21,'=SUM(A1),1,3600,01:00:00,1.00\r\n"
                            "2026-12-21,\"Acme, Inc\",1,7200,02:00:00,2.00\r\n"
                            "2026-12-22,\"Acme, Inc\",1,3600,01:00:00,1.00\r\n"
                            "TOTAL,,2,14400,04:00:00,4.00\r\n"));
        request.groups = {ReportGroup::log};
        QCOMPARE(report_csv(run_report(request)),
                 QByteArray("\xEF\xBB\xBF"
                            "Log,Sessions,Seconds,Time,Hours\r\n"
                            "'=SUM(A1),1,3600,01:00:00,1.00\r\n"
                            "\"Acme, Inc\",1,10800,03:00:00,3.00\r\n"
                            "TOTAL,2,14400,04:00:00,4.00\r\n"));
    }

    void the_session_export_keeps_every_session_of_the_period() {
        QTemporaryDir dir;
        // Two of the four lines stay out: the one of 30 November lies before the period, and the
        // last one has no start to place it by. The third stays because its start reads; its stop
        // is exported as the text it is, quoted, and its duration of one day as 24:00:00.
        write_bytes(dir.filePath("-Acme.txt"),
                    "30-11-26 09:00:00 | 30-11-26 10:00:00 | TIME: 01:00:00\n"
                    "1-12-26 9:15:00 | 1-12-26 9:16:00 | TIME: 00:01:00 | Recovered session\n"
                    "21-12-26 22:00:00 | later, \"maybe\" | TIME: 1d 00:00:00\n"
                    "?? | 21-12-26 10:00:00 | TIME: 00:10:00\n");
        ReportRequest request = request_for(dir.path());
        request.span = DateSpan{QDate(2026, 12, 1), QDate(2026, 12, 31)};
        QByteArray out = session_csv_header();
        for_each_report_session(
            request, [&](const ReportSession& session) { out += session_csv_row(session); });
        QCOMPARE(out,
                 QByteArray("\xEF\xBB\xBF"
                            "Log,Start,Stop,Seconds,Time,Recovered,Note\r\n"
                            "'-Acme,2026-12-01T09:15:00,2026-12-01T09:16:00,60,00:01:00,yes,\r\n"
                            "'-Acme,2026-12-21T22:00:00,\"later, \"\"maybe\"\"\",86400,24:00:00,,"
                            "\r\n"));
    }

    void the_streamed_session_export_is_the_export_built_in_memory_data() {
        QTest::addColumn<bool>("all_time");
        QTest::newRow("all time") << true;
        QTest::newRow("one year") << false;
    }
    void the_streamed_session_export_is_the_export_built_in_memory() {
        QFETCH(bool, all_time);
        QTemporaryDir dir;
        std::mt19937 random(7);
        bool disagree = false;
        // Many times the file's write buffer, damaged lines and formula-like names among them.
        for (int log = 0; log < 60; ++log) {
            QByteArray bytes;
            for (int part = 0; part < 4; ++part)
                bytes += random_log(random, disagree);
            // Every third name starts with "=", so the export has to guard the log column for 20
            // of the 60 logs.
            write_bytes(
                dir.filePath(QStringLiteral("%1log %2.txt").arg(log % 3 ? "" : "=").arg(log)),
                bytes);
        }
        QTemporaryDir out_dir;
        const QString path = out_dir.filePath("sessions.csv");
        write_bytes(path, "an older export\n");
        ReportRequest request = request_for(dir.path());
        request.zone = BERLIN;
        if (!all_time)
            request.span = DateSpan{QDate(2024, 1, 1), QDate(2024, 12, 31)};
        // Builds the expected bytes from the same reading and row writer that the export can use,
        // so what is tested is the writing to the file: nothing lost, doubled or out of order
        // between one block and the next.
        QByteArray expected = session_csv_header();
        qint64 sessions = 0;
        for_each_report_session(request, [&](const ReportSession& session) {
            expected += session_csv_row(session);
            ++sessions;
        });
        // Keeps the data large enough: with a small export, or with few sessions in the chosen
        // year, the comparison would pass without the file having been written in several pieces.
        QVERIFY2(expected.size() > 64 * 1024, QByteArray::number(expected.size()).constData());
        QVERIFY(sessions > 1000);

        save_session_csv(request, path);
        // The bytes as they are: read_bytes would take Windows' CR LF for LF.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected);
        // The older export is replaced and no other file stays in the folder. Hidden files are
        // listed too, so a temporary file with a leading dot would be seen.
        QCOMPARE(QDir(out_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"sessions.csv"});
    }

    // The export reads the lines the program wrote from their bytes: each session as the general
    // reading reads it, line by line.
    void the_sessions_of_the_export_are_the_lines_read_one_by_one() {
        QTemporaryDir dir;
        std::mt19937 random(11);
        bool disagree = false;
        QStringList expected;
        for (int log = 0; log < 30; ++log) {
            // The added last line has no stop field and no line end, so each log also tests a
            // session that ends where the file ends, and each has at least one session.
            QByteArray bytes = random_log(random, disagree) + "21-12-26 09:00:00 | TIME: 00:01:00";
            // The number is padded to two digits because the export goes through the logs in text
            // order: "Log 02" comes before "Log 10", whereas "Log 2" would come after it. Without
            // the padding the two lists would differ in their order.
            const QString name = QStringLiteral("Log %1").arg(log, 2, 10, QChar('0'));
            write_bytes(dir.filePath(name + ".txt"), bytes);
            // The lines below are read one at a time, without the step that skips a byte order
            // mark at the start of a file, so it is removed by hand.
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            // CR LF has to be replaced before the single CR, or one line end would turn into two.
            bytes.replace("\r\n", "\n").replace('\r', '\n');
            for (const QByteArray& line : bytes.split('\n')) {
                const std::optional<SessionLine> session = read_session_line(line);
                if (!session)
                    continue;
                // If the general reading found no fields but the line has a bar, the start's text
                // is what stands before the first bar, without blanks around it: "21-12-26
                // 09:00:00" out of "21-12-26 09:00:00 | TIME: 00:01:00".
                QByteArray start = session->start.toByteArray();
                if (!session->has_fields && line.contains('|'))
                    start = line.left(line.indexOf('|')).trimmed();
                // An unreadable stamp becomes "-" next to its raw text, so both are compared: that
                // the text is passed on as it stands and that it is not given a time.
                const auto when = [](const QByteArray& text) {
                    const std::optional<Stamp> stamp = read_stamp(text);
                    return stamp ? QDateTime(stamp->date, stamp->time).toString(Qt::ISODate)
                                 : QString("-");
                };
                expected << QStringList{name,
                                        start,
                                        session->stop.toByteArray(),
                                        when(start),
                                        when(session->stop.toByteArray()),
                                        QString::number(session->own_seconds),
                                        session->recovered ? "yes" : ""}
                                .join('|');
            }
        }
        QStringList exported;
        for_each_report_session(request_for(dir.path()), [&](const ReportSession& session) {
            const auto when = [](const std::optional<Stamp>& stamp) {
                return stamp ? QDateTime(stamp->date, stamp->time).toString(Qt::ISODate)
                             : QString("-");
            };
            exported << QStringList{session.log,
                                    QString::fromUtf8(session.start_text),
                                    QString::fromUtf8(session.stop_text),
                                    when(session.start),
                                    when(session.stop),
                                    QString::number(session.seconds),
                                    session.recovered ? "yes" : ""}
                            .join('|');
        });
        QVERIFY(exported.size() > 500);
        QCOMPARE(exported, expected);
    }

    void a_session_export_over_a_folder_that_cannot_be_read_leaves_the_old_file() {
        QTemporaryDir out_dir;
        const QString path = out_dir.filePath("sessions.csv");
        write_bytes(path, "an older export\n");
        // The folder is read while the new export is being made, so the failure must reach the
        // caller with the older file untouched and nothing half written beside it.
        QVERIFY_THROWS_EXCEPTION(LogStoreError,
                                 save_session_csv(request_for(out_dir.filePath("gone")), path));
        QCOMPARE(test::read_bytes(path), QByteArray("an older export\n"));
        QCOMPARE(QDir(out_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"sessions.csv"});
    }

    void the_byte_reading_takes_only_what_the_general_reading_reads_alike_data() {
        // Where taken is false the byte reading must refuse the line. That does not mean that the
        // line is unreadable: the general reading still reads a tab in a stamp or a day part in
        // the duration.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a line as the program writes it")
            << QByteArray("21-12-26 09:15:00 | 21-12-26 10:15:00 | TIME: 01:00:00") << true;
        QTest::newRow("over midnight")
            << QByteArray("21-12-26 23:15:00 | 22-12-26 01:15:00 | TIME: 02:00:00") << true;
        QTest::newRow("recovered") << QByteArray("21-12-26 09:15:00 | 21-12-26 10:15:00 | "
                                                 "TIME: 01:00:00 | Recovered session")
                                   << true;
        // The clock of a duration is not held to 59: 99 minutes and 99 seconds are 5940 + 99 =
        // 6039 s in both readings. The limits on hour, minute and second apply to the stamps.
        QTest::newRow("a clock past 59 minutes, read as the totals read it")
            << QByteArray("21-12-26 09:15:00 | 21-12-26 10:15:00 | TIME: 00:99:99") << true;
        QTest::newRow("29-02 of a leap year")
            << QByteArray("29-02-28 09:15:00 | 29-02-28 10:15:00 | TIME: 01:00:00") << true;
        QTest::newRow("31-02 does not exist")
            << QByteArray("31-02-26 09:15:00 | 31-02-26 10:15:00 | TIME: 01:00:00") << false;
        QTest::newRow("29-02 of a year that is not a leap year")
            << QByteArray("29-02-27 09:15:00 | 29-02-27 10:15:00 | TIME: 01:00:00") << false;
        QTest::newRow("a stop on a day that does not exist")
            << QByteArray("30-04-26 23:15:00 | 31-04-26 01:15:00 | TIME: 02:00:00") << false;
        QTest::newRow("hour 24") << QByteArray(
                                        "21-12-26 24:15:00 | 21-12-26 10:15:00 | TIME: 01:00:00")
                                 << false;
        QTest::newRow("minute 60 in the stop")
            << QByteArray("21-12-26 09:15:00 | 21-12-26 10:60:00 | TIME: 01:00:00") << false;
        QTest::newRow("month 13") << QByteArray(
                                         "21-13-26 09:15:00 | 21-13-26 10:15:00 | TIME: 01:00:00")
                                  << false;
        QTest::newRow("day 00") << QByteArray(
                                       "00-12-26 09:15:00 | 00-12-26 10:15:00 | TIME: 01:00:00")
                                << false;
        QTest::newRow("a letter for a digit")
            << QByteArray("21-12-26 09:1O:00 | 21-12-26 10:15:00 | TIME: 01:00:00") << false;
        QTest::newRow("a missing blank")
            << QByteArray("21-12-26 09:15:00| 21-12-26 10:15:00 | TIME: 01:00:00") << false;
        QTest::newRow("a tab for the blank in a stamp")
            << QByteArray("21-12-26\t09:15:00 | 21-12-26 10:15:00 | TIME: 01:00:00") << false;
        QTest::newRow("a day part in the duration")
            << QByteArray("21-12-26 09:15:00 | 22-12-26 10:15:00 | TIME: 1d 01:00:00") << false;
        QTest::newRow("a blank after the duration, then the line's end")
            << QByteArray("21-12-26 09:15:00 | 21-12-26 10:15:00 | TIME: 01:00:00 ") << false;
        QTest::newRow("more digits after the duration")
            << QByteArray("21-12-26 09:15:00 | 21-12-26 10:15:00 | TIME: 01:00:000") << false;
        // The blank at the end makes up for the one missing after "TIME:", so the line is as long
        // as a good one and has to be refused for its layout, not for its length.
        QTest::newRow("\"TIME:\" without its blank")
            << QByteArray("21-12-26 09:15:00 | 21-12-26 10:15:00 | TIME:01:00:00 ") << false;
    }

    void the_byte_reading_takes_only_what_the_general_reading_reads_alike() {
        QFETCH(QByteArray, line);
        QFETCH(bool, taken);
        for (const auto check : log_bytes::layout::available_layout_checks()) {
            for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
                // New memories for each line end make the first call below read its dates from
                // their digits and the second one find them remembered. A date that does not
                // exist, such as 31-02, must be refused both times.
                log_bytes::layout::DateMemory starts;
                log_bytes::layout::DateMemory stops;
                // A line that is taken but read differently gives otherwise, which equals neither
                // of these, so it fails in the rows of both kinds.
                const Reading expected = taken ? Reading::alike : Reading::refused;
                QCOMPARE(plain_reading_of(check, line, end, starts, stops), expected);
                // Once more with the dates remembered from the line before.
                QCOMPARE(plain_reading_of(check, line, end, starts, stops), expected);
            }
        }
    }

    // The first digits of a time of day are held to their largest values by the check itself.
    void times_of_day_are_taken_up_to_their_last_second_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<bool>("taken");
        // An hour's second digit depends on its first: 19 and 20 are taken, 24 and 29 refused
        // although each of their digits is fine by itself, and 30 fails on its first digit. For
        // minutes and seconds the first digit alone decides, 5 being the last one allowed.
        QTest::newRow("the first second of a day")
            << QByteArray("00:00:00") << QByteArray("00:00:00") << true;
        QTest::newRow("the last second of a day")
            << QByteArray("23:59:59") << QByteArray("23:59:59") << true;
        QTest::newRow("hour 20") << QByteArray("20:00:00") << QByteArray("20:00:00") << true;
        QTest::newRow("hour 19, minute 59")
            << QByteArray("19:59:00") << QByteArray("19:59:00") << true;
        QTest::newRow("hour 24 in the stop")
            << QByteArray("09:00:00") << QByteArray("24:00:00") << false;
        QTest::newRow("hour 29 in the start")
            << QByteArray("29:00:00") << QByteArray("09:00:00") << false;
        QTest::newRow("hour 30 in the stop")
            << QByteArray("09:00:00") << QByteArray("30:00:00") << false;
        QTest::newRow("minute 60 in the start")
            << QByteArray("09:60:00") << QByteArray("10:00:00") << false;
        QTest::newRow("second 60 in the start")
            << QByteArray("09:00:60") << QByteArray("10:00:00") << false;
        QTest::newRow("second 70 in the stop")
            << QByteArray("09:00:00") << QByteArray("10:00:70") << false;
    }

    void times_of_day_are_taken_up_to_their_last_second() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, stop);
        QFETCH(bool, taken);
        // The duration stays at one hour whatever the stamps say. The byte reading does not hold
        // the two against each other, so rows with equal start and stop are taken as well.
        const QByteArray line = "21-12-26 " + start + " | 21-12-26 " + stop + " | TIME: 01:00:00";
        for (const auto check : log_bytes::layout::available_layout_checks()) {
            log_bytes::layout::DateMemory starts;
            log_bytes::layout::DateMemory stops;
            QCOMPARE(plain_reading_of(check, line, "\n", starts, stops),
                     taken ? Reading::alike : Reading::refused);
        }
    }

    // The end of a line with text after its duration is looked for in blocks where the way of
    // checking has them: every length of that text, at the very end of what was read or
    // before a next line.
    void a_line_with_text_after_its_duration_ends_where_the_line_cutting_ends_it() {
        // This line has 54 bytes and lasts one hour, the duration that plain_line_length insists
        // on. With a bar, no further text and CR LF, the expected length is 54 + 1 + 2 = 57,
        // whether or not another line follows.
        const QByteArray line = "21-12-26 09:15:00 | 21-12-26 10:15:00 | TIME: 01:00:00";
        const QByteArray next_line = "the next line, long enough for a block";
        for (const auto check : log_bytes::layout::available_layout_checks()) {
            for (const QByteArray& after : {QByteArray("|"), QByteArray(" |")}) {
                // An SSE2 register holds 16 bytes, so 0 to 40 bytes of text put the line end at
                // every position within a block, and also behind one and two whole blocks.
                for (int length = 0; length <= 40; ++length) {
                    const QByteArray text = line + after + QByteArray(length, 'n');
                    QCOMPARE(plain_line_length(check, text), text.size());
                    for (const QByteArray& end :
                         {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
                        QCOMPARE(plain_line_length(check, text + end), text.size() + end.size());
                        QCOMPARE(plain_line_length(check, text + end + next_line),
                                 text.size() + end.size());
                    }
                }
            }
        }
    }

    void damaged_lines_are_taken_only_where_they_read_alike() {
        std::mt19937 random(7);
        // Mostly bytes that a line is made of anyway, so that damage tends to give lines that are
        // nearly right. A draw may also hit the byte that already stands there and change nothing.
        const QByteArray bytes_to_try = " 0123456789-:|T\t\rxd";
        const auto checks = log_bytes::layout::available_layout_checks();
        // Each way of checking keeps its own two memories through all 20000 lines. The dates
        // remembered are then those of earlier, different lines, and no way of checking can lean
        // on what another one has read.
        std::vector<log_bytes::layout::DateMemory> starts(checks.size());
        std::vector<log_bytes::layout::DateMemory> stops(checks.size());
        int taken = 0;
        int refused = 0;
        for (int i = 0; i < 20000; ++i) {
            // The starts run from 1 January 2000 to autumn 2099, so the two-digit years of the
            // stamps cover nearly the whole range without leaving their century.
            const qint64 epoch = 946'684'800 + qint64(random() % 3'150'000'000U);
            const qint64 seconds = qint64(random() % 100'000);
            const QDateTime start = QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc());
            const QDateTime stop = start.addSecs(seconds + qint64(random() % 3));
            QByteArray line = start.toString("dd-MM-yy HH:mm:ss").toLatin1() + " | " +
                              stop.toString("dd-MM-yy HH:mm:ss").toLatin1() +
                              " | TIME: " + format_time(double(seconds)).toLatin1();
            if (random() % 5 == 0)
                line += " | Recovered session";
            const int damages = int(random() % 3);
            // The right side of the assignment is evaluated first, so the new byte is drawn before
            // its place. Both draws come from the same generator; changing their order would give
            // other lines for the same seed.
            for (int d = 0; d < damages; ++d)
                line[int(random() % quint32(line.size()))] =
                    bytes_to_try[int(random() % quint32(bytes_to_try.size()))];
            // From 86400 s on, the duration is written with a day part, which the byte reading
            // refuses. So only undamaged lines of less than a day have to be taken.
            const bool program_written = damages == 0 && seconds < 86400;
            // The first way of checking sets the result, and the others are held to it. A damaged
            // line may be taken or refused, but not read differently.
            const Reading reading = plain_reading_of(checks[0], line, "\n", starts[0], stops[0]);
            QVERIFY2(reading != Reading::otherwise, line.constData());
            // Every way of checking the layout takes the same lines.
            for (size_t c = 1; c < checks.size(); ++c)
                QVERIFY2(plain_reading_of(checks[c], line, "\n", starts[c], stops[c]) == reading,
                         line.constData());
            if (program_written)
                QVERIFY2(reading == Reading::alike, line.constData());
            (reading == Reading::alike ? taken : refused) += 1;
        }
        // Without this, a byte reading that refused nearly everything, or damage too mild to
        // matter, could go unnoticed. A third of the lines is undamaged and about 86 % of those
        // last less than a day, so some 5700 should be taken from these alone.
        QVERIFY(taken > 5000 && refused > 5000);
    }

    void a_report_is_the_same_whether_its_lines_are_read_from_their_bytes_or_in_general() {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            QTemporaryDir fast;
            QTemporaryDir general;
            std::mt19937 random(seed);
            bool disagree = false;
            for (int log = 0; log < 3; ++log) {
                QByteArray bytes;
                for (int part = 0; part < 4; ++part)
                    bytes += random_log(random, disagree);
                // Both folders get the same file names, because the rows are compared by key and a
                // log's key is its name.
                const QString name = QStringLiteral("log %1.txt").arg(log);
                write_bytes(fast.filePath(name), bytes);
                // The tab after the dates is the one difference between the two folders. It makes
                // the byte reading refuse the lines, so this folder's report comes from the
                // general reading.
                write_bytes(general.filePath(name), tabbed(bytes));
            }
            for (const auto& groups :
                 std::vector<std::vector<ReportGroup>>{{ReportGroup::log},
                                                       {ReportGroup::day, ReportGroup::log},
                                                       {ReportGroup::week, ReportGroup::day},
                                                       {ReportGroup::month, ReportGroup::week},
                                                       {ReportGroup::log, ReportGroup::month}}) {
                for (const std::optional<DateSpan>& span :
                     {std::optional<DateSpan>(),
                      std::optional<DateSpan>(DateSpan{QDate(2024, 2, 1), QDate(2024, 9, 30)})}) {
                    ReportRequest request = request_for(fast.path());
                    request.zone = BERLIN;
                    request.groups = groups;
                    request.span = span;
                    const Report a = run_report(request);
                    // Nothing but the folder changes between the two reports; the zone, the
                    // grouping and the period must stay the same for them to be comparable.
                    request.log_folder = general.path();
                    const Report b = run_report(request);
                    // Two empty reports would be equal as well, so each grouping and period has to
                    // have found sessions before the comparison means anything.
                    QVERIFY(a.total.sessions > 0);
                    QCOMPARE(a.total, b.total);
                    QCOMPARE(a.undated_left_out, b.undated_left_out);
                    QCOMPARE(a.first_day, b.first_day);
                    QCOMPARE(a.last_day, b.last_day);
                    QVERIFY2(same_rows(a, b), qPrintable(QString::number(seed)));
                }
            }
        }
    }
};

// Provides a main() with an application object but no GUI, so the tests run without a display. The
// moc file is included after the class because a class with Q_OBJECT in a source file needs its
// generated code in that same file.
QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
