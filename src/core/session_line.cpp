/*
 * Splits the bytes of one log line at its "|" and "TIME:" marks and reads time stamps into
 * numbers, then dates. The texts handed back are views into the caller's bytes, which must outlive
 * them. read_session_fields repeats the bar and marker tests of read_session_line, so a change to
 * one must be made in both.
 */
#include "session_line.h"

#include "byte_text.h"
#include "duration_text.h"

namespace pellomar {

namespace {

using log_bytes::find_byte;
using log_bytes::find_marker;
using log_bytes::trimmed;

constexpr QByteArrayView RECOVERED = "Recovered session";

} // namespace

std::optional<SessionSeconds> read_session_seconds(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* const marker = find_marker(begin, end, "TIME:");
    if (!marker)
        return std::nullopt;
    // No "TIME: " can start before the first "TIME:".
    return SessionSeconds{log_bytes::line_duration(marker, end, "TIME: "),
                          log_bytes::field_duration(marker + 5, end)};
}

std::optional<SessionLine> read_session_line(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const std::optional<SessionSeconds> seconds = read_session_seconds(line);
    if (!seconds)
        return std::nullopt;
    SessionLine session;
    session.own_seconds = seconds->own_seconds;
    session.all_seconds = seconds->all_seconds;
    const char* const bar1 = find_byte(begin, end, '|');
    const char* const bar2 = bar1 ? find_byte(bar1 + 1, end, '|') : nullptr;
    // Without two bars the line still counts as a session: its durations are returned, has_fields
    // stays false and the texts stay empty.
    if (!bar2)
        return session;
    session.has_fields = true;
    session.start = trimmed(QByteArrayView(begin, bar1));
    session.stop = trimmed(QByteArrayView(bar1 + 1, bar2));
    const char* third_end = find_byte(bar2 + 1, end, '|');
    if (!third_end)
        third_end = end;
    // The table reads up to a second "TIME:" within the third field.
    if (const char* marker = find_marker(bar2 + 1, third_end, "TIME:")) {
        // For "TIME: 01:00:00 TIME: 02:00:00" only "01:00:00" reaches parse_time. The 5 is the
        // length of "TIME:".
        const char* field_end = find_marker(marker + 5, third_end, "TIME:");
        if (!field_end)
            field_end = third_end;
        session.table_seconds = parse_time(trimmed(QByteArrayView(marker + 5, field_end)));
    }
    // p stands on a bar at the start of each pass, so p + 1 is the field's first byte. Without a
    // third bar p is already at end and the loop does not run. The mark is found in any field
    // after the third.
    for (const char* p = third_end; p < end;) {
        const char* next = find_byte(p + 1, end, '|');
        if (!next)
            next = end;
        if (trimmed(QByteArrayView(p + 1, next)) == RECOVERED)
            session.recovered = true;
        p = next;
    }
    return session;
}

std::optional<SessionFields> read_session_fields(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* const bar1 = find_byte(begin, end, '|');
    const char* const bar2 = bar1 ? find_byte(bar1 + 1, end, '|') : nullptr;
    if (!bar2 || !find_marker(begin, end, "TIME:"))
        return std::nullopt;
    return SessionFields{trimmed(QByteArrayView(begin, bar1)),
                         trimmed(QByteArrayView(bar1 + 1, bar2))};
}

std::optional<StampFields> read_stamp_fields(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Takes two digits at most and leaves a third for the next check to refuse: in "1-2-026
    // 9:00:00" the year reads 02 and blanks() fails on the 6.
    const auto number = [&](int min_digits, int& value) {
        int digits = 0;
        value = 0;
        while (p < end && digits < 2 && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        return digits >= min_digits;
    };
    const auto expect = [&](char c) {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    };
    const auto blanks = [&] {
        const char* const start = p;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        return p > start;
    };
    StampFields f{};
    // The calls share p, so their order is the format. Nothing skips blanks at either end: the
    // text must come trimmed.
    if (!number(1, f.day) || !expect('-') || !number(1, f.month) || !expect('-') ||
        !number(2, f.year) || !blanks() || !number(1, f.hour) || !expect(':') ||
        !number(1, f.minute) || !expect(':') || !number(1, f.second) || p != end)
        return std::nullopt;
    // No number can be negative, as a minus sign is no digit, so the time needs upper limits only.
    if (f.day < 1 || f.day > 31 || f.month < 1 || f.month > 12 || f.hour > 23 || f.minute > 59 ||
        f.second > 59)
        return std::nullopt;
    return f;
}

std::optional<Stamp> read_stamp(QByteArrayView text) {
    const std::optional<StampFields> f = read_stamp_fields(text);
    if (!f)
        return std::nullopt;
    // 29-02-25 passes the ranges above but is refused here, as 2025 has no 29 February.
    const QDate date(2000 + f->year, f->month, f->day);
    if (!date.isValid())
        return std::nullopt;
    return Stamp{date, QTime(f->hour, f->minute, f->second)};
}

} // namespace pellomar
