#include "log_bytes.h"

#include "log_file.h"
#include "log_store_error.h"

#include <QFile>
#include <QFileInfo>
#include <QtNumeric>
#include <bit>
#include <limits>

namespace pellomar::log_bytes {

namespace {

// A pipe named like a log would block the program on open, a device would never end: only
// regular files (or links to them) are read. A missing file is left to the open's own reason.
void refuse_special_file(const QString& path) {
    const QFileInfo info(path);
    // isFile first: for the usual log one stat answers it, where exists() costs a call more.
    if (!info.isFile() && !info.isDir() && info.exists())
        throw LogStoreError(QStringLiteral("Not a regular file"));
}

} // namespace

void read_file_bytes(const QString& path, QByteArray& buffer) {
    refuse_special_file(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw LogStoreError(file.errorString());
    // One read of the size the file has now; a file that grows meanwhile is read on to its end.
    qsizetype filled = 0;
    buffer.resize(qMax<qint64>(file.size(), 0) + 1);
    for (;;) {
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
    refuse_special_file(path);
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw LogStoreError(file_.errorString());
    carry_begin_ = carry_end_ = 0;
    at_start_ = true;
    at_end_ = false;
}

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
            const qint64 wanted = buffer_.size() - filled;
            const qint64 got = file_.read(buffer_.data() + filled, wanted);
            if (got < 0)
                throw LogStoreError(file_.errorString());
            // An unbuffered QFile reads on until the request is met or the file ends, so a
            // short read has already met the end: asking again would only cost a call.
            at_end_ = got < wanted;
            filled += got;
        }
        const char* const begin = buffer_.constData();
        qsizetype start = 0;
        if (at_start_ && (filled >= 3 || at_end_)) {
            at_start_ = false;
            if (QByteArrayView(begin, filled).startsWith("\xEF\xBB\xBF"))
                start = 3;
        }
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
        carry_begin_ = cut > start ? cut : start;
        carry_end_ = filled;
        if (cut > start) {
            block = QByteArrayView(begin + start, cut - start);
            return true;
        }
    }
}

namespace {

// The field every program-written line has after its marker: blanks, "HH:MM:SS" or
// "{days}d HH:MM:SS", blanks, then "|" or the line's end. Read in one pass; false sends the
// field to the full reader, which gives the same result for these.
bool read_usual_field(const char* p, const char* const end, qint64& seconds) {
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t'))
        ++q;
    const auto digits = [&](qint64& value) {
        const char* const first = q;
        value = 0;
        while (q < end && q - first < 9 && unsigned(*q - '0') < 10)
            value = value * 10 + (*q++ - '0');
        return q > first && (q == end || unsigned(*q - '0') >= 10);
    };
    qint64 days = 0, hours, minutes, secs;
    if (!digits(hours))
        return false;
    if (q < end && *q == 'd') {
        days = hours;
        ++q;
        while (q < end && *q == ' ')
            ++q;
        if (!digits(hours))
            return false;
    }
    if (q == end || *q++ != ':' || !digits(minutes) || q == end || *q++ != ':' || !digits(secs))
        return false;
    while (q < end && (*q == ' ' || *q == '\t'))
        ++q;
    if (q < end && *q != '|' && !is_line_end(*q))
        return false;
    seconds = days * 86400 + hours * 3600 + minutes * 60 + secs;
    return true;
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

// Line by line; the lines the program wrote take the fast path of their known layout.
qint64 sum_durations(QByteArrayView bytes, QByteArrayView marker) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    qint64 clocks = 0; // a block cannot hold enough clocks to overflow
    qint64 others = 0;
    while (p < end) {
        p = sum_plain_lines(p, end, clocks);
        if (p == end)
            break;
        const char* const stop = line_end(p, end);
        others = add_clamped(others, line_duration(p, stop, marker));
        p = after_line_end(stop, end);
    }
    return add_clamped(clocks, others);
}

} // namespace pellomar::log_bytes
