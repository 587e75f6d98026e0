// Byte-level helpers shared by the log store's readers and writers. Log files are read as
// bytes: the markers are ASCII, so a line that is not valid UTF-8 is still scanned and kept.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QtNumeric>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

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
    LineCursor(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool next(QByteArrayView& line) {
        if (p_ >= end_)
            return false;
        if (lf_ < p_)
            lf_ = found_or_end(find_byte(p_, end_, '\n'));
        if (cr_ < p_)
            cr_ = found_or_end(find_byte(p_, end_, '\r'));
        const char* stop = lf_ < cr_ ? lf_ : cr_;
        line = QByteArrayView(p_, stop - p_);
        p_ = after_line_end(stop, end_);
        return true;
    }

  private:
    const char* found_or_end(const char* found) const { return found ? found : end_; }

    const char* p_;
    const char* end_;
    const char* lf_ = nullptr;
    const char* cr_ = nullptr;
};

// A UTF-8 byte-order mark at the start is not part of the text.
inline QByteArrayView without_bom(QByteArrayView bytes) {
    if (bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    return bytes;
}

// Reads the whole file into buffer (its capacity is reused across calls).
// Throws LogStoreError with the system's reason when the file cannot be opened or read.
void read_file_bytes(const QString& path, QByteArray& buffer);

// Reads a file in blocks of whole lines through one buffer of fixed size (grown only for a
// line longer than it), so scanning any number of sessions takes the same memory. A leading
// byte-order mark is dropped. Each block is valid until the next call.
class LineBlockReader {
  public:
    static constexpr qsizetype BLOCK_SIZE = 256 * 1024;

    // The buffer is the caller's, so one allocation serves a whole folder.
    explicit LineBlockReader(QByteArray& buffer);

    // Throws LogStoreError when the file cannot be opened.
    void open(const QString& path);

    // False at the end of the file. Throws LogStoreError when the file cannot be read.
    bool next(QByteArrayView& block);

    // The file being read, to ask the system about it.
    const QFile& file() const { return file_; }

  private:
    QFile file_;
    QByteArray& buffer_;
    qsizetype carry_begin_ = 0;
    qsizetype carry_end_ = 0;
    bool at_start_ = true;
    bool at_end_ = false;
};

// Sum of the durations of every line holding the marker: the text after its first occurrence
// in the line, cut at the next "|", trimmed, read strictly. Lines whose duration is refused
// add nothing. The marker is "TIME: " for one log's total and "TIME:" for all logs'.
qint64 sum_durations(QByteArrayView bytes, QByteArrayView marker);

// One implementation of the vector kernels below, for one instruction set.
struct ScanKernels {
    const char* name;
    qint64 (*count)(const char* p, const char* end);
    const char* (*sum_plain)(const char* p, const char* end, qint64& clocks);
    const char* (*skip_plain)(const char* p, const char* end, qint64 threshold);
    const char* (*plain_line)(const char* p, const char* end, qint64& seconds);
    const char* (*sum_plain_below)(const char* p, const char* end, qint64 threshold, qint64& clocks,
                                   qint64& sessions);
};

// The implementations this processor can run, best first; the scans use the first. Listed so
// that each can be checked against the general reading.
std::vector<ScanKernels> available_scan_kernels();

// The vector kernels' passes over lines in the program's own layout (line_layout.h): the first
// adds the clocks of such lines, the second passes over lines whose stop orders below
// threshold. Both return the first line that needs the general reading, or where fewer than
// 64 bytes are left.
const char* sum_plain_lines(const char* p, const char* end, qint64& clocks);
const char* skip_plain_stops_below(const char* p, const char* end, qint64 threshold);

// One line in that layout at p, with 64 bytes readable: its clock and the start of the next
// line, or nullptr. The passes above take exactly the lines this takes.
const char* plain_line(const char* p, const char* end, qint64& seconds);

// The two passes as one, for a scan that wants the figures and the table together: lines in
// that layout whose stop orders below threshold add their clocks and count as sessions.
const char* sum_plain_stops_below(const char* p, const char* end, qint64 threshold, qint64& clocks,
                                  qint64& sessions);

// The duration of one line [line, end) by the general rule: the text after the first marker,
// cut at "|", read strictly; 0 when there is none or it is refused.
qint64 line_duration(const char* line, const char* end, QByteArrayView marker);

// The same for the text [field, end) that follows the marker.
qint64 field_duration(const char* field, const char* end);

// The number of lines holding "TIME:", readable or not.
qint64 count_session_lines(QByteArrayView bytes);

// The duration text of whole seconds (format_time's text), without a QString in between.
QByteArray format_duration_bytes(qint64 seconds);

// a + b, held at the ends of the range instead of overflowing.
inline qint64 add_clamped(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace pellomar::log_bytes
