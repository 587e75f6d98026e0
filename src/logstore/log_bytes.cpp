/*
 * Reads log files as raw bytes and takes totals from them. LineBlockReader goes through a file in
 * blocks of whole lines: open() first, then next() until it returns false. The scans at the end
 * take any byte view and keep nothing between calls, so they can run over a whole file or block by
 * block and have their results added up.
 */
#include "logstore/log_bytes.h"

#include "logstore/log_store_error.h"

#include "logstore/log_file.h"

#include <QFile>
#include <QtNumeric>
#include <limits>

namespace pellomar::log_bytes {

// The buffer is given one byte more than the file's size, so that the read that finds the end
// needs no growth: 100 bytes get a buffer of 101, the first read fills 100, the second returns 0.
// After a throw the buffer's size and content mean nothing.
void read_file_bytes(const QString& path, QByteArray& buffer) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw LogStoreError(file.errorString());
    // One read of the size the file has now; a file that grows meanwhile is read on to its end.
    qsizetype filled = 0;
    buffer.resize(qMax<qint64>(file.size(), 0) + 1);
    for (;;) {
        // A read into no space would return 0 and pass for the end of the file.
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            throw LogStoreError(file.errorString());
        if (got == 0)
            break;
        filled += got;
    }
    buffer.resize(filled);
}

LineBlockReader::LineBlockReader(QByteArray& buffer) : buffer_(buffer) {
    if (buffer_.size() < BLOCK_SIZE)
        buffer_.resize(BLOCK_SIZE);
}

void LineBlockReader::open(const QString& path) {
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw LogStoreError(file_.errorString());
    // Forgets what the last file left over, so one reader can serve file after file.
    carry_begin_ = carry_end_ = 0;
    at_start_ = true;
    at_end_ = false;
}

// The block points into buffer_ and holds only until the next call, which moves the carried bytes
// to the front and reads over the rest. Every block but the file's last ends at a line end; a line
// longer than the buffer makes it grow.
bool LineBlockReader::next(QByteArrayView& block) {
    for (;;) {
        if (at_end_ && carry_begin_ == carry_end_)
            return false;
        char* const data = buffer_.data();
        const qsizetype carried = carry_end_ - carry_begin_;
        if (carry_begin_ > 0 && carried > 0)
            std::memmove(data, data + carry_begin_, size_t(carried));
        qsizetype filled = carried;
        carry_begin_ = carry_end_ = 0;
        if (!at_end_) {
            if (filled == buffer_.size())
                buffer_.resize(buffer_.size() * 2);
            const qint64 got = file_.read(buffer_.data() + filled, buffer_.size() - filled);
            if (got < 0)
                throw LogStoreError(file_.errorString());
            at_end_ = got == 0;
            filled += got;
        }
        const char* const begin = buffer_.constData();
        qsizetype start = 0;
        // Two bytes cannot tell whether a byte order mark is there, so the check waits for a third
        // or for the end.
        if (at_start_ && (filled >= 3 || at_end_)) {
            at_start_ = false;
            if (QByteArrayView(begin, filled).startsWith("\xEF\xBB\xBF"))
                start = 3;
        }
        // Has to come before the cut: at the end filled may be 0, and begin[cut - 1] would lie
        // before the buffer.
        if (at_end_) {
            block = QByteArrayView(begin + start, filled - start);
            return !block.isEmpty();
        }
        // Cut after the last whole line; a CR at the very end may still be the start of CR LF.
        qsizetype cut = filled;
        if (begin[cut - 1] == '\r')
            --cut;
        while (cut > start && !is_line_end(begin[cut - 1]))
            --cut;
        // Without a whole line all is carried and the loop reads on; starting at start drops a
        // byte order mark for good.
        carry_begin_ = cut > start ? cut : start;
        carry_end_ = filled;
        if (cut > start) {
            block = QByteArrayView(begin + start, cut - start);
            return true;
        }
    }
}

// A sum overflows only when both numbers have the same sign, so b alone tells which limit was
// passed.
qint64 add_clamped(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// A field runs from behind the marker to the next '|' or line end. One that does not parse adds
// nothing.
qint64 sum_durations(QByteArrayView bytes, QByteArrayView marker) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    qint64 total = 0;
    while (const char* hit = find_marker(p, end, marker)) {
        const char* const field = hit + marker.size();
        const char* cut = field;
        while (cut < end && *cut != '|' && !is_line_end(*cut))
            ++cut;
        if (const auto seconds = parse_time_to_seconds(QByteArrayView(field, cut - field)))
            total = add_clamped(total, *seconds);
        p = line_end(cut, end);
    }
    return total;
}

// Counts a line even if its duration does not parse, so the count can be higher than the number of
// durations summed.
qint64 count_session_lines(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    qint64 count = 0;
    while (const char* hit = find_marker(p, end, "TIME:")) {
        ++count;
        p = line_end(hit + 5, end);
    }
    return count;
}

} // namespace pellomar::log_bytes
