#include "vector_scan.h"

#include "byte_text.h"
#include "line_layout.h"
#include "plain_session.h"

#include <array>
#include <bit>
#include <cstddef>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PELLOMAR_HAVE_SSE2 1
#endif
// Wider kernels are compiled for their instruction sets and chosen at run time.
#if defined(PELLOMAR_HAVE_SSE2) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define PELLOMAR_HAVE_WIDE_KERNELS 1
#endif

namespace pellomar::log_bytes {

namespace {

// The head of a line in the program's layout, given the bits of the 'T's and line ends among
// its first 64 bytes: none before the marker, "TIME: " at it, then a clock's digits.
inline bool head_in_layout(const char* p, std::uint64_t t_and_ends) {
    using namespace layout;
    qint64 seconds = 0;
    return !(t_and_ends & ((std::uint64_t(1) << MARKER_AT) - 1)) &&
           (load8(p + MARKER_AT) & 0xFFFFFFFFFFFFULL) == time_blank() &&
           clock_at(p + CLOCK_AT, seconds);
}

// A sum of clocks "HH:MM:SS" kept place by place: each digit adds into its own byte, turned
// into seconds every 16 clocks, before a byte could overflow. Digits known to be digits, on a
// little-endian processor (elsewhere no line takes the fast path).
struct ClockDigits {
    std::uint64_t places = 0;
    qint64 clocks = 0;
    qint64 seconds = 0;
};

inline void flush_clocks(ClockDigits& sum) {
    const auto place = [&sum](int i) { return qint64((sum.places >> (8 * i)) & 0xFF); };
    sum.seconds += place(0) * 36000 + place(1) * 3600 + place(3) * 600 + place(4) * 60 +
                   place(6) * 10 + place(7);
    sum.places = 0;
}

inline void add_clock(ClockDigits& sum, const char* clock) {
    sum.places += layout::load8(clock) & 0x0F0F000F0F000F0FULL;
    if ((++sum.clocks & 15) == 0)
        flush_clocks(sum);
}

#ifdef PELLOMAR_HAVE_WIDE_KERNELS
// The head of the layout after the part before the marker, as ranges per byte: "TIME: ", then
// the clock's digits and colons. A byte b is in its range when b - low <= span, unsigned.
constexpr std::array<char, 64> head_low = [] {
    std::array<char, 64> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[std::size_t(layout::MARKER_AT + i)] = "TIME: "[i];
    for (int i = 0; i < 8; ++i)
        bytes[std::size_t(layout::CLOCK_AT + i)] = "00:00:00"[i];
    return bytes;
}();
// For the bytes 'T', LF and CR themselves, indexed by their low four bits, in each 16-byte lane;
// every other entry's low four bits differ from its index, so no other byte finds itself.
constexpr std::array<char, 64> special_table = [] {
    std::array<char, 64> bytes{};
    for (std::size_t i = 0; i < 64; ++i)
        bytes[i] = char((i + 1) & 0x0F);
    for (std::size_t lane = 0; lane < 64; lane += 16) {
        for (const char c : {'T', '\n', '\r'})
            bytes[lane + (std::size_t(c) & 0x0F)] = c;
    }
    return bytes;
}();
constexpr std::array<char, 64> head_span = [] {
    std::array<char, 64> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[std::size_t(layout::CLOCK_AT + i)] = "99:99:99"[i] == '9' ? 9 : 0;
    return bytes;
}();
#endif

} // namespace

namespace scalar {
inline std::uint64_t bits3(const char* p, char a, char b, char c) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        bits |= std::uint64_t(p[i] == a || p[i] == b || p[i] == c) << i;
    return bits;
}
inline bool plain_head(const char* p) {
    return head_in_layout(p, bits3(p, 'T', '\n', '\r'));
}
inline bool plain_fields(const char* p) {
    return layout::has_plain_fields<layout::LayoutCheck::bytewise>(p);
}
#include "scan_kernel.inc"
} // namespace scalar

#ifdef PELLOMAR_HAVE_SSE2
namespace sse2 {
inline std::uint64_t bits3(const char* p, char a, char b, char c) {
    std::uint64_t bits = 0;
    for (std::ptrdiff_t i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b))),
            _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
        bits |= std::uint64_t(unsigned(_mm_movemask_epi8(hits))) << (16 * i);
    }
    return bits;
}
inline bool plain_head(const char* p) {
    return head_in_layout(p, bits3(p, 'T', '\n', '\r'));
}
inline bool plain_fields(const char* p) {
    return layout::has_plain_fields<layout::LayoutCheck::sse2>(p);
}
#include "scan_kernel.inc"
} // namespace sse2
#endif

#ifdef PELLOMAR_HAVE_WIDE_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
inline std::uint64_t mask_of(__m256i lo, __m256i hi) {
    return std::uint64_t(unsigned(_mm256_movemask_epi8(lo))) |
           (std::uint64_t(unsigned(_mm256_movemask_epi8(hi))) << 32);
}
inline std::uint64_t bits3(const char* p, char a, char b, char c) {
    __m256i hits[2];
    for (std::ptrdiff_t h = 0; h < 2; ++h) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h));
        hits[h] = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(a)),
                                                  _mm256_cmpeq_epi8(v, _mm256_set1_epi8(b))),
                                  _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)));
    }
    return mask_of(hits[0], hits[1]);
}
inline bool plain_head(const char* p) {
    return head_in_layout(p, bits3(p, 'T', '\n', '\r'));
}
inline bool plain_fields(const char* p) {
    __m256i alike = _mm256_set1_epi8(-1);
    for (std::ptrdiff_t h = 0; h < 2; ++h) {
        const auto at = [h](const char* q) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 * h));
        };
        const __m256i limit = at(layout::FIELDS_LIMITS.data());
        const __m256i off = _mm256_xor_si256(at(p), at(layout::FIELDS_PATTERN));
        alike = _mm256_and_si256(alike, _mm256_cmpeq_epi8(_mm256_max_epu8(off, limit), limit));
    }
    return _mm256_movemask_epi8(alike) == -1 && layout::hours_in_range(p);
}
#include "scan_kernel.inc"
} // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace avx512 {
inline std::uint64_t bits3(const char* p, char a, char b, char c) {
    const __m512i v = _mm512_loadu_si512(p);
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(a)) |
           _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(b)) |
           _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}
// The whole head in one look at the line's bytes, the same test as head_in_layout.
inline bool plain_head(const char* p) {
    using namespace layout;
    constexpr __mmask64 before_marker = (__mmask64(1) << MARKER_AT) - 1;
    constexpr __mmask64 head_rest = ((__mmask64(1) << CLOCK_END) - 1) & ~before_marker;
    const __m512i v = _mm512_loadu_si512(p);
    // Each byte looked up by its low half: the table gives back 'T', LF or CR only for those.
    const __mmask64 specials = _mm512_mask_cmpeq_epi8_mask(
        before_marker, _mm512_shuffle_epi8(_mm512_loadu_si512(special_table.data()), v), v);
    const __mmask64 outside = _mm512_mask_cmpgt_epu8_mask(
        head_rest, _mm512_sub_epi8(v, _mm512_loadu_si512(head_low.data())),
        _mm512_loadu_si512(head_span.data()));
    return _kortestz_mask64_u8(specials, outside) != 0;
}
inline bool plain_fields(const char* p) {
    const __m512i off =
        _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_loadu_si512(layout::FIELDS_PATTERN));
    return _mm512_cmpgt_epu8_mask(off, _mm512_loadu_si512(layout::FIELDS_LIMITS.data())) == 0 &&
           layout::hours_in_range(p);
}
#include "scan_kernel.inc"
} // namespace avx512
#pragma GCC pop_options
#endif

namespace {

std::vector<ScanKernels> supported_kernels() {
    std::vector<ScanKernels> found;
#ifdef PELLOMAR_HAVE_WIDE_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        found.push_back({"avx512", avx512::skip_plain_stops_below, avx512::sum_plain_sessions,
                         avx512::sum_one_day_lines});
    if (__builtin_cpu_supports("avx2"))
        found.push_back({"avx2", avx2::skip_plain_stops_below, avx2::sum_plain_sessions,
                         avx2::sum_one_day_lines});
#endif
#ifdef PELLOMAR_HAVE_SSE2
    found.push_back(
        {"sse2", sse2::skip_plain_stops_below, sse2::sum_plain_sessions, sse2::sum_one_day_lines});
#endif
    found.push_back({"scalar", scalar::skip_plain_stops_below, scalar::sum_plain_sessions,
                     scalar::sum_one_day_lines});
    return found;
}

const ScanKernels kernels = supported_kernels().front();

} // namespace

std::vector<ScanKernels> available_scan_kernels() {
    return supported_kernels();
}

const char* skip_plain_stops_below(const char* p, const char* end, qint64 threshold) {
    return kernels.skip_plain(p, end, threshold);
}

void sum_plain_sessions(const char* p, const char* end, qint64& clocks, qint64& sessions,
                        OtherLine other, void* context) {
    kernels.sum_sessions(p, end, clocks, sessions, other, context);
}

const char* sum_one_day_lines(const char* p, const char* end, OneDayLines& run) {
    return kernels.one_day_lines(p, end, run);
}

} // namespace pellomar::log_bytes
