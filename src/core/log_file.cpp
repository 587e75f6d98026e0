#include "log_file.h"

#include "atomic_save.h"
#include "log_bytes.h"
#include "log_store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtNumeric>
#include <cmath>
#include <limits>

namespace pellomar {

namespace {

using log_bytes::trimmed;

#ifdef Q_OS_WIN
constexpr QByteArrayView LINE_END = "\r\n";
#else
constexpr QByteArrayView LINE_END = "\n";
#endif

// A whole decimal number with surrounding blanks and a sign allowed, as the duration fields
// are written by hand at times. ASCII digits only.
std::optional<qint64> parse_whole(QByteArrayView text) {
    text = trimmed(text);
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end)
        return std::nullopt;
    qint64 value = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        if (qMulOverflow(value, qint64(10), &value) ||
            qAddOverflow(value, qint64(*p - '0'), &value))
            return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<qint64> weighted_sum(const qint64 (&values)[4]) {
    static constexpr qint64 weights[4] = {86400, 3600, 60, 1};
    qint64 total = 0;
    for (int i = 0; i < 4; ++i) {
        qint64 part = 0;
        if (qMulOverflow(values[i], weights[i], &part) || qAddOverflow(total, part, &total))
            return std::nullopt;
    }
    return total;
}

// "H:M:S" in exactly three pieces.
bool split_clock(QByteArrayView text, qint64& hours, qint64& minutes, qint64& seconds) {
    const qsizetype first = text.indexOf(':');
    if (first < 0)
        return false;
    const qsizetype second = text.indexOf(':', first + 1);
    if (second < 0 || text.indexOf(':', second + 1) >= 0)
        return false;
    const auto h = parse_whole(text.first(first));
    const auto m = parse_whole(text.sliced(first + 1, second - first - 1));
    const auto s = parse_whole(text.sliced(second + 1));
    if (!h || !m || !s)
        return false;
    hours = *h;
    minutes = *m;
    seconds = *s;
    return true;
}

// A decimal number with an optional fraction ("12.7", ".5", "5."), truncated toward zero.
// No exponent, no "inf" or "nan": nothing writes those.
std::optional<qint64> parse_truncated_decimal(QByteArrayView text) {
    text = trimmed(text);
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    qint64 whole = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (qMulOverflow(whole, qint64(10), &whole) ||
            qAddOverflow(whole, qint64(*p - '0'), &whole))
            return std::nullopt;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p)
            ++digits;
    }
    if (p != end || digits == 0)
        return std::nullopt;
    return negative ? -whole : whole;
}

// Kept lines trimmed, blank and "TOTAL:" lines dropped, the added lines (if any) on lines of
// their own, then the fresh total line. The total is taken over every line, as it stands.
QByteArray rewritten_content(QByteArrayView old_bytes, QByteArrayView added) {
    old_bytes = log_bytes::without_bom(old_bytes);
    const qint64 total = log_bytes::add_clamped(log_bytes::sum_durations(old_bytes, "TIME: "),
                                                log_bytes::sum_durations(added, "TIME: "));
    QByteArray out;
    out.reserve(old_bytes.size() + added.size() + 64);
    for (const QByteArrayView part : {old_bytes, added}) {
        log_bytes::LineCursor cursor(part.data(), part.data() + part.size());
        QByteArrayView line;
        while (cursor.next(line)) {
            line = trimmed(line);
            if (line.isEmpty() || line.startsWith("TOTAL:"))
                continue;
            out.append(line);
            out.append(LINE_END);
        }
    }
    out.append("TOTAL: ");
    out.append(log_bytes::format_duration_bytes(total));
    out.append(LINE_END);
    return out;
}

QByteArray read_existing(const QString& path) {
    QByteArray bytes;
    log_bytes::read_file_bytes(path, bytes);
    return bytes;
}

constexpr QFileDevice::Permissions WRITE_BITS = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther;

void set_permissions(const QString& path, QFileDevice::Permissions permissions) {
    QFile file(path);
    if (!file.setPermissions(permissions))
        throw LogStoreError(file.errorString());
}

QFileDevice::Permissions existing_permissions(const QString& path) {
    if (!QFileInfo::exists(path))
        throw LogStoreError(QStringLiteral("No such file or directory"));
    return QFile::permissions(path);
}

// The shape every program-written duration has ("HH:MM:SS", "{days}d HH:MM:SS"), read in one
// pass; false sends anything else to the full reader, which gives the same result for these.
bool read_usual_duration(QByteArrayView text, qint64& result) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto digits = [&](qint64& value) {
        const char* const first = p;
        value = 0;
        while (p < end && p - first < 9 && *p >= '0' && *p <= '9')
            value = value * 10 + (*p++ - '0');
        return p > first && (p == end || *p < '0' || *p > '9');
    };
    qint64 days = 0, hours = 0, minutes = 0, seconds = 0;
    if (!digits(hours))
        return false;
    if (p < end && *p == 'd') {
        days = hours;
        ++p;
        while (p < end && *p == ' ')
            ++p;
        if (!digits(hours))
            return false;
    }
    if (p == end || *p++ != ':' || !digits(minutes) || p == end || *p++ != ':' ||
        !digits(seconds) || p != end)
        return false;
    result = days * 86400 + hours * 3600 + minutes * 60 + seconds;
    return true;
}

} // namespace

QString format_time(double seconds) {
    // A clock set back during a session gives a negative length: shown as nothing elapsed.
    if (!(seconds > 0))
        return QStringLiteral("00:00:00");
    constexpr double largest = double(std::numeric_limits<qint64>::max() / 2);
    return QString::fromLatin1(
        log_bytes::format_duration_bytes(qint64(std::floor(std::min(seconds, largest)))));
}

std::optional<qint64> parse_time_to_seconds(QByteArrayView text) {
    text = trimmed(text);
    if (qint64 usual = 0; read_usual_duration(text, usual))
        return usual;
    qint64 fields[4] = {0, 0, 0, 0};
    QByteArrayView clock = text;
    if (const qsizetype d = text.indexOf('d'); d >= 0) {
        const QByteArrayView rest = text.sliced(d + 1);
        if (rest.indexOf('d') >= 0)
            return std::nullopt;
        const auto days = parse_whole(text.first(d));
        if (!days)
            return std::nullopt;
        fields[0] = *days;
        clock = trimmed(rest);
    }
    if (!split_clock(clock, fields[1], fields[2], fields[3]))
        return std::nullopt;
    return weighted_sum(fields);
}

std::optional<qint64> parse_time(QByteArrayView text) {
    text = trimmed(text);
    if (text.indexOf(':') >= 0)
        return parse_time_to_seconds(text);
    QByteArray without_s;
    without_s.reserve(text.size());
    for (const char c : text) {
        if (c != 's')
            without_s.append(c);
    }
    return parse_truncated_decimal(without_s);
}

QString format_timestamp(const QDateTime& local) {
    return local.toString(QStringLiteral("dd-MM-yy HH:mm:ss"));
}

QString log_file_path(const QString& log_folder, const QString& name) {
    return QDir(log_folder).filePath(name + QLatin1String(".txt"));
}

QString session_line(const QString& start, const QString& stop, const QString& duration,
                     bool recovered) {
    QString line = start + QLatin1String(" | ") + stop + QLatin1String(" | TIME: ") + duration;
    if (recovered)
        line += QLatin1String(" | Recovered session");
    return line;
}

qint64 calculate_total(const QString& path) {
    if (!QFileInfo::exists(path))
        return 0;
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    reader.open(path);
    qint64 total = 0;
    QByteArrayView block;
    while (reader.next(block))
        total = log_bytes::add_clamped(total, log_bytes::sum_durations(block, "TIME: "));
    return total;
}

void write_total_to_file(const QString& path) {
    if (!QFileInfo::exists(path))
        throw LogStoreError(QStringLiteral("No such file or directory"));
    save_file_atomically(path, rewritten_content(read_existing(path), {}));
}

void append_session_line(const QString& path, const QString& line) {
    const QFileInfo info(path);
    // A link is read through but replaced, never written through: its target's bits stay.
    const bool cleared = info.exists() && !info.isSymbolicLink() && is_log_read_only(path);
    if (cleared)
        clear_log_read_only(path);
    try {
        const QByteArray old_bytes = info.exists() ? read_existing(path) : QByteArray();
        save_file_atomically(path, rewritten_content(old_bytes, line.toUtf8()));
    } catch (const LogStoreError&) {
        // The old bytes are intact; so is their protection, as far as the disk allows.
        if (cleared) {
            try {
                set_log_read_only(path);
            } catch (const LogStoreError&) {
            }
        }
        throw;
    }
}

bool log_contains_line(const QString& path, const QString& line) {
    if (!QFileInfo::exists(path))
        return false;
    const QByteArray bytes = read_existing(path);
    const QByteArray wanted = line.toUtf8();
    const QByteArrayView wanted_trimmed = trimmed(wanted);
    const QByteArrayView text = log_bytes::without_bom(bytes);
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView candidate;
    while (cursor.next(candidate)) {
        if (trimmed(candidate) == wanted_trimmed)
            return true;
    }
    return false;
}

void set_log_read_only(const QString& path) {
    set_permissions(path, existing_permissions(path) & ~WRITE_BITS);
}

void clear_log_read_only(const QString& path) {
    set_permissions(path, existing_permissions(path) | QFileDevice::WriteOwner);
}

bool is_log_read_only(const QString& path) {
    return QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

} // namespace pellomar
