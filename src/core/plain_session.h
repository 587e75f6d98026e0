// A session line in the program's own layout (line_layout.h) read straight from its bytes, for
// the report's pass: both stamps and the duration, with no general reading and no QDate per
// line. A line it takes reads exactly as read_session_line and read_stamp read it; every other
// line is left to them.
#pragma once

#include "line_layout.h"

#include <QtGlobal>
#include <cstdint>

namespace pellomar::log_bytes::layout {

// The last date read and its Julian day: the lines of a log come in time order, so most dates
// are the one before.
struct DateMemory {
    bool known = false;
    std::uint64_t bytes = 0;
    qint64 day = 0;
};

struct PlainSession {
    // Julian days and seconds since the day's start.
    qint64 start_day = 0;
    qint64 start_second = 0;
    qint64 stop_day = 0;
    qint64 stop_second = 0;
    qint64 seconds = 0;
};

// The Julian day of a date of 2000 to 2099, or -1 when there is no such date. In this century
// every fourth year is a leap year, 2000 among them.
inline qint64 julian_day_of(int year, int month, int day) {
    static constexpr int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return -1;
    const bool leap = year % 4 == 0;
    if (day > month_days[month - 1] + (leap && month == 2 ? 1 : 0))
        return -1;
    constexpr qint64 first_of_2000 = 2451545;
    return first_of_2000 + qint64(365) * year + (year + 3) / 4 + before_month[month - 1] +
           (leap && month > 2 ? 1 : 0) + day - 1;
}

// "dd-mm-yy" at p naming a real day.
inline bool plain_date_at(const char* p, DateMemory& memory, qint64& day) {
    const std::uint64_t x = load8(p);
    if (memory.known && x == memory.bytes) {
        day = memory.day;
        return true;
    }
    if (!digits_like(x, 0x0000FF0000FF0000ULL, 0x00002D00002D0000ULL))
        return false;
    const std::uint64_t d = digit_pairs(x);
    const qint64 julian =
        julian_day_of(int((d >> 48) & 0xFF), int((d >> 24) & 0xFF), int(d & 0xFF));
    if (julian < 0)
        return false;
    memory = {true, x, julian};
    day = julian;
    return true;
}

// "HH:MM:SS" at p naming a time of day.
inline bool plain_time_at(const char* p, qint64& second) {
    const std::uint64_t x = load8(p);
    if (!digits_like(x, 0x0000FF0000FF0000ULL, 0x00003A00003A0000ULL))
        return false;
    const std::uint64_t pairs = digit_pairs(x);
    const qint64 hours = qint64(pairs & 0xFF);
    const qint64 minutes = qint64((pairs >> 24) & 0xFF);
    const qint64 seconds = qint64((pairs >> 48) & 0xFF);
    second = hours * 3600 + minutes * 60 + seconds;
    return hours < 24 && minutes < 60 && seconds < 60;
}

// The line at p (at least 56 bytes readable before end) when it has the program's layout and
// both its stamps read: what it says, and the start of the next line (after LF, CR LF or CR).
// nullptr sends the line to the general reading. The duration's clock is read as the totals
// read it, so its minutes and seconds may pass 59.
inline const char* read_plain_session(const char* p, const char* const end, DateMemory& starts,
                                      DateMemory& stops, PlainSession& session) {
    if (p[8] != ' ' || p[17] != ' ' || p[FIRST_BAR] != '|' || p[FIRST_BAR + 1] != ' ' ||
        p[28] != ' ' || p[37] != ' ' || p[SECOND_BAR] != '|' || p[SECOND_BAR + 1] != ' ' ||
        (load8(p + MARKER_AT) & 0xFFFFFFFFFFFFULL) != time_blank())
        return nullptr;
    if (!plain_date_at(p, starts, session.start_day) || !plain_time_at(p + 9, session.start_second))
        return nullptr;
    if (load8(p + STOP_AT) == load8(p))
        session.stop_day = session.start_day;
    else if (!plain_date_at(p + STOP_AT, stops, session.stop_day))
        return nullptr;
    if (!plain_time_at(p + STOP_AT + 9, session.stop_second) ||
        !clock_at(p + CLOCK_AT, session.seconds))
        return nullptr;
    const char after = p[CLOCK_END];
    const char* stop;
    if (after == '\n' || after == '\r')
        stop = p + CLOCK_END;
    else if (after == '|')
        stop = line_end(p + CLOCK_END + 1, end);
    else if (after == ' ' && p[CLOCK_END + 1] == '|')
        stop = line_end(p + CLOCK_END + 2, end);
    else
        return nullptr;
    return after_line_end(stop, end);
}

inline constexpr qsizetype PLAIN_SESSION_READABLE = 56;

} // namespace pellomar::log_bytes::layout
