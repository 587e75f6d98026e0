/*
 * Reads session logs the plain way, to give figures and table rows that faster readings can be
 * compared with. Files pass through for_each_line, which cuts blocks into lines and hands them to
 * a visitor: plain_figures sums sessions, read_log_entries builds table rows. The folder functions
 * call these two per log, skip a log that throws LogStoreError and keep nothing of it. The two
 * paths judge a line separately, read_session_line for figures and add_entry for rows. Writing and
 * searching for a line load the whole file instead.
 */
#include "support/reference_readers.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "byte_text.h"
#include "log_file.h"
#include "log_store_error.h"
#include "session_line.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace pellomar::test {

namespace {

using log_bytes::trimmed;

// The piece after the third piece's first "TIME:", up to a second "TIME:" or its end.
std::optional<QByteArrayView> duration_text(QByteArrayView third) {
    const qsizetype marker = third.indexOf("TIME:");
    if (marker < 0)
        return std::nullopt;
    // Skips the five bytes of "TIME:", so " TIME: 01:05:00 " leaves "01:05:00" once trimmed.
    QByteArrayView rest = third.sliced(marker + 5);
    if (const qsizetype next = rest.indexOf("TIME:"); next >= 0)
        rest = rest.first(next);
    return trimmed(rest);
}

// Adds a row only when the line has two bars and a readable duration. Start and stop are taken as
// they stand: an unreadable stop still makes a row, which stop_key later places last.
void add_entry(std::vector<TableEntry>& entries, QByteArrayView line, const QString& log_name) {
    const qsizetype bar1 = line.indexOf('|');
    const qsizetype bar2 = bar1 < 0 ? -1 : line.indexOf('|', bar1 + 1);
    if (bar2 < 0)
        return;
    // A third bar ends the duration's piece, so in "... | TIME: 01:05:00 | Recovered session" the
    // note is never parsed as time.
    QByteArrayView third = line.sliced(bar2 + 1);
    if (const qsizetype bar3 = third.indexOf('|'); bar3 >= 0)
        third = third.first(bar3);
    const std::optional<QByteArrayView> text = duration_text(third);
    const std::optional<qint64> seconds = text ? parse_time(*text) : std::nullopt;
    if (!seconds)
        return;
    // The texts are copied into QStrings because the line is a view into a buffer that is gone
    // once the file is read. The duration is formatted anew from its seconds, not copied from the
    // log.
    entries.push_back({log_name, QString::fromUtf8(trimmed(line.first(bar1))),
                       QString::fromUtf8(trimmed(line.sliced(bar1 + 1, bar2 - bar1 - 1))),
                       format_time(double(*seconds))});
}

// "d-m-yy H:M:S" as yymmddHHMMSS, each field in its range; -1 below every readable stop.
qint64 stop_key(const QString& stop) {
    // The pattern ends in \z since $ would also accept a newline after the seconds.
    static const QRegularExpression stamp(QStringLiteral(
        "^([0-9]{1,2})-([0-9]{1,2})-([0-9]{2})[ \\t]+([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})\\z"));
    const QRegularExpressionMatch m = stamp.match(stop);
    if (!m.hasMatch())
        return -1;
    const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The day is checked against 31 whatever the month: the key only has to order stops, not prove
    // a date.
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return -1;
    // Each step shifts two decimal digits: "5-3-25 14:07:09" grows from 25 to 2503, 250305 and at
    // last 250305140709, which needs 64 bits.
    qint64 key = m.captured(3).toInt();
    for (const int part : {month, day, hour, minute, second})
        key = key * 100 + part;
    return key;
}

// Each line of the file, in file order. Throws LogStoreError when it cannot be read.
template <class Visit> void for_each_line(const QString& path, Visit&& visit) {
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    reader.open(path);
    QByteArrayView block;
    while (reader.next(block)) {
        log_bytes::LineCursor cursor(block.data(), block.data() + block.size());
        QByteArrayView line;
        while (cursor.next(line))
            visit(line);
    }
}

// Sums both totals in one pass: total_own serves the total of a single log, total_all the total of
// the folder. A line that read_session_line rejects adds nothing.
LogFigures plain_figures(const QString& path) {
    LogFigures figures;
    for_each_line(path, [&figures](QByteArrayView line) {
        const std::optional<SessionLine> session = read_session_line(line);
        if (!session)
            return;
        ++figures.sessions;
        figures.total_own = log_bytes::add_clamped(figures.total_own, session->own_seconds);
        figures.total_all = log_bytes::add_clamped(figures.total_all, session->all_seconds);
    });
    return figures;
}

// The figures of every readable log of the folder, and how many logs it holds.
LogFigures plain_folder(const QString& log_folder, qint64& logs) {
    // Listed outside the try, so a folder that cannot be listed fails the whole call, while an
    // unreadable log is merely skipped.
    const QStringList paths = list_log_files(log_folder);
    // Counts the listed files, so an unreadable log still counts as a log though its sessions do
    // not.
    logs = paths.size();
    LogFigures folder;
    for (const QString& path : paths) {
        LogFigures figures;
        try {
            figures = plain_figures(path);
        } catch (const LogStoreError&) {
            continue;
        }
        // Reached only after the whole file was read, so a log that fails halfway leaves no
        // partial sum in the folder's figures.
        folder.total_all = log_bytes::add_clamped(folder.total_all, figures.total_all);
        folder.sessions += figures.sessions;
    }
    return folder;
}

} // namespace

qint64 plain_total(const QString& path) {
    return QFileInfo::exists(path) ? plain_figures(path).total_own : 0;
}

qint64 plain_total_all_logs(const QString& log_folder) {
    qint64 logs = 0;
    return plain_folder(log_folder, logs).total_all;
}

LogCounts plain_counts(const QString& log_folder) {
    LogCounts counts;
    // One call fills both counts: total_logs through the reference, total_sessions from the
    // result.
    counts.total_sessions = plain_folder(log_folder, counts.total_logs).sessions;
    return counts;
}

void write_total_to_file(const QString& path) {
    if (!QFileInfo::exists(path))
        throw LogStoreError(QStringLiteral("No such file or directory"));
    QByteArray bytes;
    log_bytes::read_file_bytes(path, bytes);
    save_file_atomically(path, rewritten_log(bytes, {}));
}

bool log_contains_line(const QString& path, const QString& line) {
    if (!QFileInfo::exists(path))
        return false;
    QByteArray bytes;
    log_bytes::read_file_bytes(path, bytes);
    const QByteArray wanted = line.toUtf8();
    const QByteArrayView wanted_trimmed = trimmed(wanted);
    // The byte order mark goes first, or it would stick to the first line and keep that line from
    // matching.
    const QByteArrayView text = log_bytes::without_bom(bytes);
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView candidate;
    while (cursor.next(candidate)) {
        // Whole lines are compared, so a fragment such as "TIME: 00:30:00" does not match a
        // session line holding it.
        if (trimmed(candidate) == wanted_trimmed)
            return true;
    }
    return false;
}

std::vector<TableEntry> read_log_entries(const QString& path, const QString& log_name) {
    std::vector<TableEntry> entries;
    for_each_line(path, [&](QByteArrayView line) { add_entry(entries, line, log_name); });
    return entries;
}

void order_entries(std::vector<TableEntry>& entries) {
    // UTF-8 bytes compare in code point order.
    using Key = std::tuple<qint64, QByteArray, QByteArray, QByteArray>;
    std::vector<std::pair<Key, TableEntry>> keyed;
    keyed.reserve(entries.size());
    for (TableEntry& e : entries) {
        // The key must be built before the entry is moved from on the next line. Building it once
        // per entry also spares the sort from parsing stops in each comparison.
        Key key{stop_key(e.stop), e.log_name.toUtf8(), e.start.toUtf8(), e.duration.toUtf8()};
        keyed.emplace_back(std::move(key), std::move(e));
    }
    // Greater-than on the whole tuple makes each tie-breaker descend too; rows with equal keys
    // keep their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    entries.clear();
    for (auto& [key, entry] : keyed)
        entries.push_back(std::move(entry));
}

} // namespace pellomar::test

namespace pellomar::test {

std::vector<TableEntry> plain_table(const QString& log_folder) {
    std::vector<TableEntry> entries;
    for (const QString& path : list_log_files(log_folder)) {
        // Drops the four characters of the extension: "Work.txt" becomes "Work".
        const QString name = QFileInfo(path).fileName().chopped(4);
        try {
            for (TableEntry& e : read_log_entries(path, name))
                entries.push_back(std::move(e));
        } catch (const LogStoreError&) {
        }
    }
    order_entries(entries);
    // Cutting after ordering drops the oldest rows. The min matters because resize to a larger
    // number would append blank rows.
    entries.resize(std::min<std::size_t>(entries.size(), MAX_TABLE_ROWS));
    return entries;
}

} // namespace pellomar::test
