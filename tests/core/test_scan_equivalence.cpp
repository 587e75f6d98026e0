// The fast scans against a plain line-by-line reading of the rules, on generated logs full of
// near misses: every vector kernel this processor runs, and the totals, counts and table built
// on the chosen one.
#include "figure_scan.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_scan.h"
#include "statistics.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"
#include "vector_scan.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <random>

using namespace pellomar;
using pellomar::test::cache_of_old_logs;
using pellomar::test::fresh_total;
using pellomar::test::order_entries;
using pellomar::test::plain_counts;
using pellomar::test::plain_table;
using pellomar::test::plain_total;
using pellomar::test::plain_total_all_logs;
using pellomar::test::read_log_entries;

namespace {

// Lines as the rules split them: at LF, CR LF or CR.
QList<QByteArray> lines_of(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// The same lines as views into text, so that a line a pass hands on can be told by its place.
QList<QByteArrayView> line_views(const QByteArray& text) {
    QList<QByteArrayView> lines;
    const char* const begin = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.append(QByteArrayView(begin + start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(QByteArrayView(begin + start, text.size() - start));
    return lines;
}

qint64 reference_sum(const QByteArray& text, const QByteArray& marker) {
    qint64 total = 0;
    for (const QByteArray& line : lines_of(text)) {
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        QByteArray field = line.mid(at + marker.size());
        if (const qsizetype bar = field.indexOf('|'); bar >= 0)
            field.truncate(bar);
        total += parse_time_to_seconds(field).value_or(0);
    }
    return total;
}

qint64 reference_count(const QByteArray& text) {
    qint64 count = 0;
    for (const QByteArray& line : lines_of(text))
        count += line.contains("TIME:");
    return count;
}

// The order key of a readable stop (year, month, day, hour, minute, second), else -1.
qint64 reference_stop_key(const QByteArray& line) {
    const QList<QByteArray> pieces = line.split('|');
    if (pieces.size() < 2)
        return -1;
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d\\d)[ \\t]+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const auto m = stamp.match(QString::fromLatin1(pieces[1].trimmed()));
    if (!m.hasMatch())
        return -1;
    const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return -1;
    return ((((m.captured(3).toLongLong() * 100 + month) * 100 + day) * 100 + hour) * 100 +
            minute) *
               100 +
           second;
}

// Session lines as the program writes them, then damaged at random in the places the fast
// paths look at.
QByteArray generated_log(std::mt19937& random, int lines) {
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto two = [&](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
    const auto stamp = [&] {
        return two(1 + pick(31)) + "-" + two(1 + pick(12)) + "-" + two(24 + pick(2)) + " " +
               two(pick(24)) + ":" + two(pick(60)) + ":" + two(pick(60));
    };
    static const char* const noise[] = {"|", "T", "\r", "\n", " ",  ":",
                                        "-", "d", "9",  "x",  "\t", "TIME:"};
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        QByteArray line;
        switch (pick(10)) {
        case 0:
            line = "Notes by hand, TODO: " + QByteArray(pick(90), 'n');
            break;
        case 1:
            line = stamp() + " | " + stamp() + " | TIME: " + QByteArray::number(pick(3)) + "d " +
                   two(pick(24)) + ":" + two(pick(60)) + ":" + two(pick(60));
            break;
        default:
            line = stamp() + " | " + stamp() + " | TIME: " + two(pick(30)) + ":" + two(pick(60)) +
                   ":" + two(pick(60));
            if (pick(4) == 0)
                line += " | Recovered session";
        }
        for (int damage = pick(3) == 0 ? 1 + pick(2) : 0; damage > 0; --damage)
            line.replace(pick(int(line.size())), 1, noise[pick(12)]);
        text += line + ends[pick(6) == 0 ? 1 + pick(2) : 0];
    }
    if (pick(2))
        text.chop(1); // a last line without its line end (or a CR LF cut to CR)
    return text;
}

// Lines around a few days, most in the program's layout and within one day, the rest of every
// shape the report's pass must stop at: another date, a stop on the next day, a date that is no
// day, a time of day out of range, a day-long duration, other endings and suffixes, damage.
QByteArray one_day_log(std::mt19937& random, int lines) {
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto two = [&](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
    static const char* const dates[] = {"14-03-25", "14-03-25", "15-03-25", "28-02-24",
                                        "29-02-24", "29-02-25", "31-04-25", "00-01-25"};
    static const char* const odd_times[] = {"24:00:00", "23:60:00", "19:00:60",
                                            "29:00:00", "23:59:59", "00:00:00"};
    static const char* const tails[] = {"",    "",   "", " | Recovered session", "|x", " |",
                                        "  |", " x", "x"};
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    const auto time = [&] {
        if (pick(8) == 0)
            return QByteArray(odd_times[pick(6)]);
        return two(pick(24)) + ":" + two(pick(60)) + ":" + two(pick(60));
    };
    QByteArray text;
    QByteArray date = dates[0];
    for (int i = 0; i < lines; ++i) {
        if (pick(5) == 0)
            date = dates[pick(8)];
        QByteArray line;
        if (pick(12) == 0) {
            line = "Notes by hand, TODO: " + QByteArray(pick(70), 'n');
        } else {
            const QByteArray stop_date = pick(8) == 0 ? QByteArray(dates[pick(8)]) : date;
            const QByteArray clock =
                pick(10) == 0 ? "1d " + two(pick(24)) + ":00:00"
                              : two(pick(100)) + ":" + two(pick(100)) + ":" + two(pick(100));
            line = date + " " + time() + " | " + stop_date + " " + time() + " | TIME: " + clock +
                   tails[pick(9)];
        }
        if (pick(10) == 0)
            line.replace(pick(int(line.size())), 1, "9 -:|\nT"[pick(7)] == '\n' ? "\n" : "x");
        text += line + ends[pick(5) == 0 ? 1 + pick(2) : 0];
    }
    return text;
}

// A line the report's pass must take on the day given: the layout exactly, both dates the
// day's, both times of day in range, then the line's end or a bar (after one blank at most).
bool one_day_line(const QByteArray& line, const QByteArray& date) {
    static const QRegularExpression layout(
        QStringLiteral("^(\\d\\d-\\d\\d-\\d\\d) (?:[01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d \\| "
                       "(\\d\\d-\\d\\d-\\d\\d) (?:[01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d \\| "
                       "TIME: \\d\\d:\\d\\d:\\d\\d(?: ?\\|.*)?$"));
    const auto m = layout.match(QString::fromLatin1(line));
    return m.hasMatch() && m.captured(1).toLatin1() == date && m.captured(2).toLatin1() == date &&
           QDate::fromString(QStringLiteral("20") + m.captured(1).mid(6) + m.captured(1).left(5),
                             QStringLiteral("yyyydd-MM"))
               .isValid();
}

} // namespace

class TestScanEquivalence : public QObject {
    Q_OBJECT

  private slots:
    // The table's pass: the lines it passes over must all order below the bar.
    void every_kernel_passes_over_only_lines_below_the_bar() {
        std::mt19937 random(20261221);
        for (const log_bytes::ScanKernels& kernels : log_bytes::available_scan_kernels()) {
            for (int round = 0; round < 150; ++round) {
                const QByteArray text = generated_log(random, 1 + int(random() % 60));
                const char* const begin = text.constData();
                const char* const end = begin + text.size();
                const QList<QByteArray> lines = lines_of(text);
                const qint64 bar =
                    reference_stop_key(lines[int(random() % unsigned(lines.size()))]);
                const char* const skipped_to = kernels.skip_plain(begin, end, bar);
                for (const QByteArray& line : lines_of(text.left(skipped_to - begin)))
                    QVERIFY2(bar >= 0 && reference_stop_key(line) < bar,
                             qPrintable(QString::fromLatin1(kernels.name) + ": " +
                                        QString::fromLatin1(line)));
            }
        }
    }

    // The figures' pass over the whole text: the lines it hands on are whole lines in file
    // order; the rest it takes by their clocks or drops as no session.
    void every_kernel_figures_as_the_plain_reading() {
        std::mt19937 random(20260117);
        for (const log_bytes::ScanKernels& kernels : log_bytes::available_scan_kernels()) {
            for (int round = 0; round < 150; ++round) {
                const QByteArray text = generated_log(random, 1 + int(random() % 60));
                QList<QByteArrayView> handed;
                qint64 clocks = 0;
                qint64 sessions = 0;
                kernels.sum_sessions(
                    text.constData(), text.constData() + text.size(), clocks, sessions,
                    [](void* context, const char* p, const char* stop) {
                        static_cast<QList<QByteArrayView>*>(context)->append(
                            QByteArrayView(p, stop));
                    },
                    &handed);
                QByteArray kept;
                qsizetype next = 0;
                for (const QByteArrayView line : line_views(text)) {
                    if (next < handed.size() && handed[next].data() == line.data() &&
                        handed[next].size() == line.size())
                        ++next;
                    else
                        kept += line.toByteArray() + '\n';
                }
                QCOMPARE(next, handed.size());
                QCOMPARE(sessions, reference_count(kept));
                QCOMPARE(clocks, reference_sum(kept, "TIME:"));
                QCOMPARE(clocks, reference_sum(kept, "TIME: "));
            }
        }
    }

    // The report's pass, block after block: what it takes is a run of lines within one real
    // day, counted by the rules' reading of their durations; where it stops, no such line of
    // that day follows. Each text is also cut at random, so that every shape of line stands at
    // a block's end, and copied to a buffer of exactly its size, so a read past it shows.
    void every_kernel_sums_one_day_runs_as_the_plain_reading() {
        std::mt19937 random(20261224);
        for (const log_bytes::ScanKernels& kernels : log_bytes::available_scan_kernels()) {
            qint64 taken = 0;
            for (int round = 0; round < 300; ++round) {
                const QByteArray whole = one_day_log(random, 1 + int(random() % 40));
                const qsizetype size =
                    round % 2 ? whole.size() : qsizetype(random() % unsigned(whole.size() + 1));
                const auto bytes = std::make_unique<char[]>(size_t(std::max<qsizetype>(size, 1)));
                std::memcpy(bytes.get(), whole.constData(), size_t(size));
                const char* p = bytes.get();
                const char* const end = p + size;
                while (p < end) {
                    log_bytes::OneDayLines run;
                    const char* const next = kernels.one_day_lines(p, end, run);
                    const char* const line_stop = log_bytes::line_end(p, end);
                    const QByteArray first(p, line_stop - p);
                    if (next == p) {
                        QCOMPARE(run.sessions, qint64(0));
                        QVERIFY2(end - p < 64 || !one_day_line(first, first.left(8)),
                                 kernels.name + QByteArray(": ") + first);
                        p = log_bytes::after_line_end(line_stop, end);
                        continue;
                    }
                    const QByteArray date = first.left(8);
                    const QByteArray run_text(p, next - p);
                    qint64 sessions = 0;
                    for (const QByteArray& line : lines_of(run_text)) {
                        QVERIFY2(one_day_line(line, date), kernels.name + QByteArray(": ") + line);
                        ++sessions;
                    }
                    QVERIFY(next == end || next[-1] == '\n' || next[-1] == '\r');
                    QCOMPARE(run.sessions, sessions);
                    QCOMPARE(run.seconds, reference_sum(run_text, "TIME: "));
                    const QDate day = QDate::fromString("20" + date.mid(6) + date.left(5),
                                                        QStringLiteral("yyyydd-MM"));
                    QCOMPARE(run.day, day.toJulianDay());
                    if (end - next >= 64) {
                        const QByteArray after(next, log_bytes::line_end(next, end) - next);
                        QVERIFY2(!one_day_line(after, date),
                                 kernels.name + QByteArray(": ") + after);
                    }
                    taken += sessions;
                    p = next;
                }
            }
            QVERIFY2(taken > 1000, kernels.name);
        }
    }

    void totals_counts_and_table_agree_with_the_plain_reading() {
        std::mt19937 random(7);
        QTemporaryDir dir;
        qint64 total = 0;
        qint64 sessions = 0;
        std::vector<TableEntry> every;
        for (int log = 0; log < 12; ++log) {
            const QByteArray text = generated_log(random, 400 + int(random() % 400));
            const QString name = QStringLiteral("log %1").arg(log);
            const QString path = dir.filePath(name + ".txt");
            test::write_bytes(path, text);
            // Old enough for the cache below to keep what it reads.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
            total += reference_sum(text, "TIME:");
            sessions += reference_count(text);
            QCOMPARE(fresh_total(path), reference_sum(text, "TIME: "));
            QCOMPARE(plain_total(path), reference_sum(text, "TIME: "));
            for (TableEntry& e : read_log_entries(path, name))
                every.push_back(std::move(e));
        }
        // The one reader of a session line, line by line, reads as the rules do.
        QCOMPARE(plain_total_all_logs(dir.path()), total);
        QCOMPARE(plain_counts(dir.path()).total_sessions, sessions);
        order_entries(every);
        every.resize(std::min<std::size_t>(every.size(), 500));
        QCOMPARE(plain_table(dir.path()), every);
        QCOMPARE(load_all_log_entries(dir.path()), every);
        // A named log's table takes the other pass of the table.
        const QString first = QStringLiteral("log 0");
        std::vector<TableEntry> of_first = read_log_entries(dir.filePath(first + ".txt"), first);
        order_entries(of_first);
        of_first.resize(std::min<std::size_t>(of_first.size(), 500));
        QCOMPARE(load_table_entries(dir.path(), first), of_first);

        // One reading for all three, and the cache it fills, give the same.
        LogCache cache = cache_of_old_logs();
        const FolderReading reading = read_log_folder(dir.path(), cache);
        QCOMPARE(reading.entries, every);
        QCOMPARE(reading.total, total);
        QCOMPARE(reading.counts.total_sessions, sessions);
        for (int log = 0; log < 12; ++log) {
            const QString path = dir.filePath(QStringLiteral("log %1.txt").arg(log));
            QCOMPARE(calculate_total(path, cache), plain_total(path));
        }
        QCOMPARE(cache.files_read(), qint64(12));
    }
};

QTEST_GUILESS_MAIN(TestScanEquivalence)
#include "test_scan_equivalence.moc"
