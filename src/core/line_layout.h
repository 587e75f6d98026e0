// The exact layout of the session lines the program writes, for the scans' fast paths
// (scan_kernel.inc):
//   "dd-mm-yy HH:MM:SS | dd-mm-yy HH:MM:SS | TIME: HH:MM:SS" (then " | Recovered session").
// A line proven to have this layout gives the same result as the general reading of it, at a
// fraction of the cost; every other line takes the general reading.
#pragma once

#include "byte_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pellomar::log_bytes::layout {

inline constexpr int FIRST_BAR = 18;
inline constexpr int STOP_AT = 20;
inline constexpr int SECOND_BAR = 38;
inline constexpr int MARKER_AT = 40;
inline constexpr int CLOCK_AT = 46;
inline constexpr int CLOCK_END = 54;

inline std::uint64_t load8(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// "TIME: " as the low six bytes of a little-endian load.
constexpr std::uint64_t time_blank() {
    std::uint64_t x = 0;
    const char text[] = "TIME: ";
    for (int i = 5; i >= 0; --i)
        x = (x << 8) | std::uint8_t(text[i]);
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

// The seconds of "HH:MM:SS" at p, its digits known to be digits: a time of day, or a clock
// whose minutes and seconds may pass 59 as the totals read it.
inline qint64 clock_value(const char* p) {
    const std::uint64_t pairs = digit_pairs(load8(p));
    return qint64(pairs & 0xFF) * 3600 + qint64((pairs >> 24) & 0xFF) * 60 +
           qint64((pairs >> 48) & 0xFF);
}

// "HH:MM:SS" at p.
inline bool clock_at(const char* p, qint64& seconds) {
    if (!digits_like(load8(p), 0x0000FF0000FF0000ULL, 0x00003A00003A0000ULL))
        return false;
    seconds = clock_value(p);
    return true;
}

} // namespace pellomar::log_bytes::layout
