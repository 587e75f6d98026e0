// Byte-text helpers shared by the log store's readers and writers: blanks, markers, line ends.
// Log files are read as bytes: the markers are ASCII, so a line that is not valid UTF-8 is
// still scanned and kept.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtNumeric>
#include <cstring>
#include <limits>

namespace pellomar::log_bytes {

// The blanks a line is trimmed of: ASCII white space, line ends included.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

inline QByteArrayView trimmed(QByteArrayView text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && is_blank(*begin))
        ++begin;
    while (end > begin && is_blank(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

// First occurrence of an ASCII marker in [p, end), or nullptr. The marker's first byte is rare
// in log lines, so memchr does the skipping.
inline const char* find_marker(const char* p, const char* end, QByteArrayView marker) {
    const char first = marker.front();
    const qsizetype rest = marker.size() - 1;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, first, size_t(end - p)));
        if (!p || end - p <= rest)
            return nullptr;
        if (std::memcmp(p + 1, marker.data() + 1, size_t(rest)) == 0)
            return p;
        ++p;
    }
    return nullptr;
}

inline const char* find_byte(const char* p, const char* end, char c) {
    // An empty range may be two null pointers, which memchr must not be given.
    if (p == end)
        return nullptr;
    return static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
}

// The end of the line that holds p: its LF or CR, or end. A byte loop: what follows the markers
// is short, and every byte is visited at most once per scan.
inline const char* line_end(const char* p, const char* end) {
    while (p < end && !is_line_end(*p))
        ++p;
    return p;
}

// The start of the next line, given the end of this one (LF, CR LF or CR).
inline const char* after_line_end(const char* stop, const char* end) {
    if (stop >= end)
        return end;
    if (*stop == '\r' && stop + 1 < end && stop[1] == '\n')
        return stop + 2;
    return stop + 1;
}

// Finds line ends in long runs without going quadratic on files that use only one kind of
// line end: the next LF and the next CR are each searched for once and remembered.
class LineCursor {
  public:
    LineCursor(const char* begin, const char* end)
        : p_(begin), end_(end), lf_(first_from(begin, '\n')), cr_(first_from(begin, '\r')) {}

    bool next(QByteArrayView& line) {
        if (p_ >= end_)
            return false;
        if (lf_ < p_)
            lf_ = first_from(p_, '\n');
        if (cr_ < p_)
            cr_ = first_from(p_, '\r');
        const char* stop = lf_ < cr_ ? lf_ : cr_;
        line = QByteArrayView(p_, stop - p_);
        p_ = after_line_end(stop, end_);
        return true;
    }

  private:
    const char* first_from(const char* from, char c) const {
        const char* const found = from < end_ ? find_byte(from, end_, c) : nullptr;
        return found ? found : end_;
    }

    const char* p_;
    const char* end_;
    const char* lf_;
    const char* cr_;
};

// A UTF-8 byte-order mark at the start is not part of the text.
inline QByteArrayView without_bom(QByteArrayView bytes) {
    if (bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    return bytes;
}

// a + b, held at the ends of the range instead of overflowing.
inline qint64 add_clamped(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace pellomar::log_bytes
