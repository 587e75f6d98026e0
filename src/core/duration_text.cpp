#include "duration_text.h"

#include "byte_text.h"

#include <QtNumeric>
#include <cmath>
#include <limits>

namespace pellomar {

namespace {

using log_bytes::trimmed;

// An optional sign and a run of ASCII digits from p, stopping at the first other byte; false
// when the number does not fit.
struct Leading {
    bool negative = false;
    qint64 value = 0;
    int digits = 0;
};
bool read_leading_number(const char*& p, const char* const end, Leading& number) {
    if (p < end && (*p == '+' || *p == '-'))
        number.negative = *p++ == '-';
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++number.digits) {
        if (qMulOverflow(number.value, qint64(10), &number.value) ||
            qAddOverflow(number.value, qint64(*p - '0'), &number.value))
            return false;
    }
    return true;
}

// A whole decimal number with surrounding blanks and a sign allowed, as the duration fields
// are written by hand at times. ASCII digits only.
std::optional<qint64> parse_whole(QByteArrayView text) {
    text = trimmed(text);
    const char* p = text.data();
    const char* const end = p + text.size();
    Leading number;
    if (!read_leading_number(p, end, number) || p != end || number.digits == 0)
        return std::nullopt;
    return number.negative ? -number.value : number.value;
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
    Leading number;
    if (!read_leading_number(p, end, number))
        return std::nullopt;
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p)
            ++number.digits;
    }
    if (p != end || number.digits == 0)
        return std::nullopt;
    return number.negative ? -number.value : number.value;
}

// The shape every program-written duration has, "HH:MM:SS" or "{days}d HH:MM:SS", read in one
// pass from p: where the clock ends, or nullptr for any other shape, which the full reader then
// gives the same result for.
const char* read_usual_clock(const char* p, const char* const end, qint64& seconds) {
    const auto digits = [&](qint64& value) {
        const char* const first = p;
        value = 0;
        while (p < end && p - first < 9 && *p >= '0' && *p <= '9')
            value = value * 10 + (*p++ - '0');
        return p > first && (p == end || *p < '0' || *p > '9');
    };
    qint64 days = 0, hours = 0, minutes = 0, secs = 0;
    if (!digits(hours))
        return nullptr;
    if (p < end && *p == 'd') {
        days = hours;
        ++p;
        while (p < end && *p == ' ')
            ++p;
        if (!digits(hours))
            return nullptr;
    }
    if (p == end || *p++ != ':' || !digits(minutes) || p == end || *p++ != ':' || !digits(secs))
        return nullptr;
    seconds = days * 86400 + hours * 3600 + minutes * 60 + secs;
    return p;
}

} // namespace

QString format_time(double seconds) {
    // A clock set back during a session gives a negative length: shown as nothing elapsed.
    if (!(seconds > 0))
        return QStringLiteral("00:00:00");
    constexpr qint64 half_range = std::numeric_limits<qint64>::max() / 2;
    constexpr double largest = double(half_range);
    return QString::fromLatin1(
        log_bytes::format_duration_bytes(qint64(std::floor(std::min(seconds, largest)))));
}

QString format_total(qint64 seconds) {
    if (seconds == std::numeric_limits<qint64>::max())
        return TOTAL_TOO_LARGE;
    return QString::fromLatin1(log_bytes::format_duration_bytes(seconds));
}

std::optional<qint64> parse_time_to_seconds(QByteArrayView text) {
    text = trimmed(text);
    const char* const end = text.data() + text.size();
    if (qint64 usual = 0; !text.isEmpty() && read_usual_clock(text.data(), end, usual) == end)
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

namespace log_bytes {

namespace {

// The field every program-written line has after its marker: blanks, the usual clock, blanks,
// then "|" or the line's end. False sends the field to the full reader.
bool read_usual_field(const char* p, const char* const end, qint64& seconds) {
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    p = read_usual_clock(p, end, seconds);
    if (!p)
        return false;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p == end || *p == '|' || log_bytes::is_line_end(*p);
}

} // namespace

qint64 line_duration(const char* line, const char* const end, QByteArrayView marker) {
    const char* const hit = find_marker(line, end, marker);
    if (!hit)
        return 0;
    return field_duration(hit + marker.size(), end);
}

qint64 field_duration(const char* field, const char* end) {
    if (qint64 seconds = 0; read_usual_field(field, end, seconds))
        return seconds;
    const char* cut = field;
    while (cut < end && *cut != '|')
        ++cut;
    return parse_time_to_seconds(QByteArrayView(field, cut - field)).value_or(0);
}

QByteArray format_duration_bytes(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    char text[40];
    char* p = text + sizeof text;
    const auto two = [&p](qint64 value) {
        *--p = char('0' + value % 10);
        *--p = char('0' + value / 10);
    };
    two(seconds % 60);
    *--p = ':';
    two(seconds % 3600 / 60);
    *--p = ':';
    two(seconds % 86400 / 3600);
    if (qint64 days = seconds / 86400; days > 0) {
        *--p = ' ';
        *--p = 'd';
        for (; days > 0; days /= 10)
            *--p = char('0' + days % 10);
    }
    return QByteArray(p, text + sizeof text - p);
}

} // namespace log_bytes

} // namespace pellomar
