// The exact layout of the session lines the program writes, for the scans' fast path:
//   "dd-mm-yy HH:MM:SS | dd-mm-yy HH:MM:SS | TIME: HH:MM:SS" (then " | Recovered session").
// A line proven to have this layout gives the same result as the general reading of it, at a
// fraction of the cost; every other line takes the general reading.
#pragma once

#include "logstore/log_bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PELLOMAR_LAYOUT_SSE2 1
#endif

namespace pellomar::log_bytes::layout {

inline constexpr int FIRST_BAR = 18;
inline constexpr int STOP_AT = 20;
inline constexpr int STAMP_SIZE = 17;
inline constexpr int SECOND_BAR = 38;
inline constexpr int MARKER_AT = 40;
inline constexpr int CLOCK_AT = 46;
inline constexpr int CLOCK_END = 54;
// Bytes a line must have readable from its start for the fast path.
inline constexpr int READABLE = 64;

// Bits of the 48 bytes at p equal to a, b or c.
inline std::uint64_t mask48(const char* p, char a, char b, char c) {
#ifdef PELLOMAR_LAYOUT_SSE2
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (int i = 0; i < 3; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                          _mm_cmpeq_epi8(v, vc));
        mask |= std::uint64_t(unsigned(_mm_movemask_epi8(hits))) << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 48; ++i)
        mask |= std::uint64_t(p[i] == a || p[i] == b || p[i] == c) << i;
    return mask;
#endif
}

inline std::uint64_t load8(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// True when the eight bytes are digits where pattern has '0' and equal to pattern elsewhere.
// Little-endian processors only; elsewhere the fast path is simply never taken.
inline bool digits_like(std::uint64_t x, std::uint64_t fixed_mask, std::uint64_t fixed) {
    if constexpr (std::endian::native != std::endian::little)
        return false;
    const std::uint64_t d = (x & ~fixed_mask) | (0x3030303030303030ULL & fixed_mask);
    return ((x & fixed_mask) == fixed) & ((d & 0xF0F0F0F0F0F0F0F0ULL) == 0x3030303030303030ULL) &
           ((((d & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) == 0);
}

// Each pair of digits to its value in the pair's first byte.
inline std::uint64_t digit_pairs(std::uint64_t x) {
    const std::uint64_t v = x & 0x0F0F0F0F0F0F0F0FULL;
    return v * 10 + (v >> 8);
}

// "HH:MM:SS" at p.
inline bool clock_at(const char* p, qint64& seconds) {
    const std::uint64_t x = load8(p);
    if (!digits_like(x, 0x0000FF0000FF0000ULL, 0x00003A00003A0000ULL))
        return false;
    const std::uint64_t pairs = digit_pairs(x);
    seconds = qint64(pairs & 0xFF) * 3600 + qint64((pairs >> 24) & 0xFF) * 60 +
              qint64((pairs >> 48) & 0xFF);
    return true;
}

// A line whose first 40 bytes hold no "T" and no line end, with "TIME: " and a clock after
// them ended by the line's end, "|" or " |". Its first marker is the one at MARKER_AT, so its
// duration is the clock. Returns where its text after the clock starts, or nullptr.
inline const char* plain_clock_line(const char* line, qint64& seconds) {
    if (mask48(line, 'T', '\n', '\r') & ((std::uint64_t(1) << MARKER_AT) - 1))
        return nullptr;
    if (std::memcmp(line + MARKER_AT, "TIME: ", 6) != 0 || !clock_at(line + CLOCK_AT, seconds))
        return nullptr;
    const char after = line[CLOCK_END];
    if (after == '\n' || after == '\r' || after == '|')
        return line + CLOCK_END;
    if (after == ' ' && line[CLOCK_END + 1] == '|')
        return line + CLOCK_END + 1;
    return nullptr;
}

// Bits of the 64 bytes at p equal to a, b or c.
inline std::uint64_t mask64(const char* p, char a, char b, char c) {
    return mask48(p, a, b, c) | (mask48(p + 48, a, b, c) << 48);
}

// The table's view of a line in the layout: bars at FIRST_BAR and SECOND_BAR and no line end
// before them, a blank on either side of the stop stamp, a stamp whose numbers are in range,
// and the line's end (not a third bar) next, within READABLE bytes. stop_key is the stamp's
// order key (year, month, day, hour, minute, second as decimal digits); the result is the
// line's end, or nullptr when the line needs the general reading. Only what decides whether
// the line can make the cut is looked at: the rest is read generally when it can.
inline const char* plain_stop_line(const char* line, qint64& stop_key) {
    constexpr std::uint64_t bars = (std::uint64_t(1) << FIRST_BAR) | (std::uint64_t(1) << SECOND_BAR);
    const std::uint64_t marks = mask64(line, '|', '\n', '\r');
    const std::uint64_t after_bars = marks >> (SECOND_BAR + 1);
    if ((marks & ((std::uint64_t(1) << (SECOND_BAR + 1)) - 1)) != bars || after_bars == 0)
        return nullptr;
    const char* const next = line + SECOND_BAR + 1 + std::countr_zero(after_bars);
    if (*next == '|' || line[STOP_AT - 1] != ' ' || line[STOP_AT + STAMP_SIZE] != ' ' ||
        line[STOP_AT + 8] != ' ')
        return nullptr;
    const std::uint64_t date = load8(line + STOP_AT);
    const std::uint64_t clock = load8(line + STOP_AT + 9);
    if (!digits_like(date, 0x0000FF0000FF0000ULL, 0x00002D00002D0000ULL) ||
        !digits_like(clock, 0x0000FF0000FF0000ULL, 0x00003A00003A0000ULL))
        return nullptr;
    const std::uint64_t d = digit_pairs(date);
    const std::uint64_t c = digit_pairs(clock);
    const qint64 day = qint64(d & 0xFF), month = qint64((d >> 24) & 0xFF);
    const qint64 year = qint64((d >> 48) & 0xFF), hour = qint64(c & 0xFF);
    const qint64 minute = qint64((c >> 24) & 0xFF), second = qint64((c >> 48) & 0xFF);
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return nullptr;
    stop_key = ((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
    return next;
}

} // namespace pellomar::log_bytes::layout
