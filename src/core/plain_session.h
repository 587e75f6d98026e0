// A session line in the program's own layout (line_layout.h) read straight from its bytes, for
// the report's pass: both stamps and the duration, with no general reading and no QDate per
// line. A line it takes reads exactly as read_session_line and read_stamp read it; every other
// line is left to them.
#pragma once

#include "line_layout.h"

#include <QtGlobal>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

// The ways of checking a line's layout and finding its end, one per instruction set, best last;
// each takes exactly the lines the others take.
enum class LayoutCheck { bytewise, sse2 };

#if defined(__SSE2__) || defined(_M_X64)
inline constexpr LayoutCheck BEST_LAYOUT_CHECK = LayoutCheck::sse2;
#else
inline constexpr LayoutCheck BEST_LAYOUT_CHECK = LayoutCheck::bytewise;
#endif

// The checks this build can run, so that each can be held against the general reading.
inline std::vector<LayoutCheck> available_layout_checks() {
    if constexpr (BEST_LAYOUT_CHECK == LayoutCheck::sse2)
        return {LayoutCheck::bytewise, LayoutCheck::sse2};
    return {LayoutCheck::bytewise};
}

// The first CLOCK_END bytes at p: digits and separators where the layout has them.
inline bool has_layout_bytewise(const char* p) {
    constexpr std::uint64_t date_mask = 0x0000FF0000FF0000ULL;
    constexpr std::uint64_t date_fixed = 0x00002D00002D0000ULL;
    constexpr std::uint64_t time_fixed = 0x00003A00003A0000ULL;
    return p[8] == ' ' && p[17] == ' ' && p[FIRST_BAR] == '|' && p[FIRST_BAR + 1] == ' ' &&
           p[28] == ' ' && p[37] == ' ' && p[SECOND_BAR] == '|' && p[SECOND_BAR + 1] == ' ' &&
           (load8(p + MARKER_AT) & 0xFFFFFFFFFFFFULL) == time_blank() &&
           digits_like(load8(p), date_mask, date_fixed) &&
           digits_like(load8(p + 9), date_mask, time_fixed) &&
           digits_like(load8(p + STOP_AT), date_mask, date_fixed) &&
           digits_like(load8(p + STOP_AT + 9), date_mask, time_fixed) &&
           digits_like(load8(p + CLOCK_AT), date_mask, time_fixed);
}

// "HH:MM:SS" at p, its digits checked, a time of day.
inline bool time_of_day_at(const char* p) {
    const std::uint64_t pairs = digit_pairs(load8(p));
    return (pairs & 0xFF) < 24 && ((pairs >> 24) & 0xFF) < 60 && ((pairs >> 48) & 0xFF) < 60;
}

// The layout, and both stamps' times of day.
inline bool has_plain_fields_bytewise(const char* p) {
    return has_layout_bytewise(p) && time_of_day_at(p + 9) && time_of_day_at(p + STOP_AT + 9);
}

// The layout as bytes for the checks that look at many bytes at once: each byte of a line XOR
// its pattern byte (a '0' where a digit belongs) is at most its limit, the largest digit its
// place takes (the first digits of a time of day's hours, minutes and seconds are at most 2, 5
// and 5), which only those digits are, and 0 elsewhere. Both run on to 64 bytes, past the
// layout's end with limits that let any byte pass. Of the hours from 20 on, hours_in_range
// tells 20 to 23 from the rest.
inline constexpr char FIELDS_PATTERN[65] =
    "00-00-00 00:00:00 | 00-00-00 00:00:00 | TIME: 00:00:00\0\0\0\0\0\0\0\0\0";
inline constexpr std::array<char, 64> FIELDS_LIMITS = [] {
    std::array<char, 64> bytes{};
    for (int i = 0; i < CLOCK_END; ++i)
        bytes[size_t(i)] = FIELDS_PATTERN[i] == '0' ? 9 : 0;
    for (int i = CLOCK_END; i < 64; ++i)
        bytes[size_t(i)] = char(0xFF);
    for (const int time : {9, STOP_AT + 9}) {
        bytes[size_t(time)] = 2;
        bytes[size_t(time) + 3] = 5;
        bytes[size_t(time) + 6] = 5;
    }
    return bytes;
}();

inline bool hours_in_range(const char* p) {
    return !(p[9] == '2' && p[10] > '3') && !(p[STOP_AT + 9] == '2' && p[STOP_AT + 10] > '3');
}

#if defined(__SSE2__) || defined(_M_X64)
// The same check on sixteen bytes at a time.
inline bool has_plain_fields_sse2(const char* p) {
    constexpr int at[4] = {0, 16, 32, CLOCK_END - 16};
    __m128i alike = _mm_set1_epi8(-1);
    for (int i = 0; i < 4; ++i) {
        const auto load = [&](const char* q) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + at[i]));
        };
        const __m128i limit = load(FIELDS_LIMITS.data());
        const __m128i off = _mm_xor_si128(load(p), load(FIELDS_PATTERN));
        alike = _mm_and_si128(alike, _mm_cmpeq_epi8(_mm_max_epu8(off, limit), limit));
    }
    return _mm_movemask_epi8(alike) == 0xFFFF && hours_in_range(p);
}

// line_end sixteen bytes at a time while sixteen are left.
inline const char* line_end_sse2(const char* p, const char* end) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int ends =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (ends)
            return p + std::countr_zero(unsigned(ends));
    }
    return line_end(p, end);
}
#endif

template <LayoutCheck check> inline bool has_plain_fields(const char* p) {
#if defined(__SSE2__) || defined(_M_X64)
    if constexpr (check == LayoutCheck::sse2)
        return has_plain_fields_sse2(p);
#endif
    return has_plain_fields_bytewise(p);
}

template <LayoutCheck check> inline const char* line_end_of(const char* p, const char* end) {
#if defined(__SSE2__) || defined(_M_X64)
    if constexpr (check == LayoutCheck::sse2)
        return line_end_sse2(p, end);
#endif
    return line_end(p, end);
}

// "dd-mm-yy" at p, its digits checked, naming a real day.
inline bool plain_date_at(const char* p, DateMemory& memory, qint64& day) {
    const std::uint64_t x = load8(p);
    if (memory.known && x == memory.bytes) {
        day = memory.day;
        return true;
    }
    const std::uint64_t d = digit_pairs(x);
    const qint64 julian =
        julian_day_of(int((d >> 48) & 0xFF), int((d >> 24) & 0xFF), int(d & 0xFF));
    if (julian < 0)
        return false;
    memory = {true, x, julian};
    day = julian;
    return true;
}

// The line at p (at least PLAIN_SESSION_READABLE bytes readable before end) when it has the
// program's layout and both its stamps read: its days and duration, and the start of the next
// line (after LF, CR LF or CR). nullptr sends the line to the general reading. The times of day
// are left to read_plain_times: most sessions stay within their day and need none.
template <LayoutCheck check = BEST_LAYOUT_CHECK>
inline const char* read_plain_days(const char* p, const char* const end, DateMemory& starts,
                                   DateMemory& stops, PlainSession& session) {
    if (!has_plain_fields<check>(p) || !plain_date_at(p, starts, session.start_day))
        return nullptr;
    if (load8(p + STOP_AT) == load8(p))
        session.stop_day = session.start_day;
    else if (!plain_date_at(p + STOP_AT, stops, session.stop_day))
        return nullptr;
    session.seconds = clock_value(p + CLOCK_AT);
    const char after = p[CLOCK_END];
    const char* stop;
    if (after == '\n' || after == '\r')
        stop = p + CLOCK_END;
    else if (after == '|')
        stop = line_end_of<check>(p + CLOCK_END + 1, end);
    else if (after == ' ' && p[CLOCK_END + 1] == '|')
        stop = line_end_of<check>(p + CLOCK_END + 2, end);
    else
        return nullptr;
    return after_line_end(stop, end);
}

// The times of day of the line at p that read_plain_days took.
inline void read_plain_times(const char* p, PlainSession& session) {
    session.start_second = clock_value(p + 9);
    session.stop_second = clock_value(p + STOP_AT + 9);
}

// read_plain_days and read_plain_times in one.
template <LayoutCheck check = BEST_LAYOUT_CHECK>
inline const char* read_plain_session(const char* p, const char* const end, DateMemory& starts,
                                      DateMemory& stops, PlainSession& session) {
    const char* const next = read_plain_days<check>(p, end, starts, stops, session);
    if (next)
        read_plain_times(p, session);
    return next;
}

inline constexpr qsizetype PLAIN_SESSION_READABLE = 56;

} // namespace pellomar::log_bytes::layout
