#include "support/reference_readers.h"

#include "block_reader.h"
#include "byte_text.h"
#include "log_file.h"

#include <QByteArray>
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
    QByteArrayView rest = third.sliced(marker + 5);
    if (const qsizetype next = rest.indexOf("TIME:"); next >= 0)
        rest = rest.first(next);
    return trimmed(rest);
}

void add_entry(std::vector<TableEntry>& entries, QByteArrayView line, const QString& log_name) {
    const qsizetype bar1 = line.indexOf('|');
    const qsizetype bar2 = bar1 < 0 ? -1 : line.indexOf('|', bar1 + 1);
    if (bar2 < 0)
        return;
    QByteArrayView third = line.sliced(bar2 + 1);
    if (const qsizetype bar3 = third.indexOf('|'); bar3 >= 0)
        third = third.first(bar3);
    const std::optional<QByteArrayView> text = duration_text(third);
    const std::optional<qint64> seconds = text ? parse_time(*text) : std::nullopt;
    if (!seconds)
        return;
    entries.push_back({log_name, QString::fromUtf8(trimmed(line.first(bar1))),
                       QString::fromUtf8(trimmed(line.sliced(bar1 + 1, bar2 - bar1 - 1))),
                       format_time(double(*seconds))});
}

// "d-m-yy H:M:S" as yymmddHHMMSS, each field in its range; -1 below every readable stop.
qint64 stop_key(const QString& stop) {
    static const QRegularExpression stamp(QStringLiteral(
        "^([0-9]{1,2})-([0-9]{1,2})-([0-9]{2})[ \\t]+([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})\\z"));
    const QRegularExpressionMatch m = stamp.match(stop);
    if (!m.hasMatch())
        return -1;
    const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return -1;
    qint64 key = m.captured(3).toInt();
    for (const int part : {month, day, hour, minute, second})
        key = key * 100 + part;
    return key;
}

} // namespace

std::vector<TableEntry> read_log_entries(const QString& path, const QString& log_name) {
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    reader.open(path);
    std::vector<TableEntry> entries;
    QByteArrayView block;
    while (reader.next(block)) {
        log_bytes::LineCursor cursor(block.data(), block.data() + block.size());
        QByteArrayView line;
        while (cursor.next(line))
            add_entry(entries, line, log_name);
    }
    return entries;
}

void order_entries(std::vector<TableEntry>& entries) {
    // UTF-8 bytes compare in code point order.
    using Key = std::tuple<qint64, QByteArray, QByteArray, QByteArray>;
    std::vector<std::pair<Key, TableEntry>> keyed;
    keyed.reserve(entries.size());
    for (TableEntry& e : entries) {
        Key key{stop_key(e.stop), e.log_name.toUtf8(), e.start.toUtf8(), e.duration.toUtf8()};
        keyed.emplace_back(std::move(key), std::move(e));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    entries.clear();
    for (auto& [key, entry] : keyed)
        entries.push_back(std::move(entry));
}

} // namespace pellomar::test
