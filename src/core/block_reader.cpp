#include "block_reader.h"

#include "byte_text.h"
#include "log_store_error.h"
#include "system_calls.h"

#include <QFile>
#include <cstring>

namespace pellomar::log_bytes {

namespace {

void read_to_end(QFile& file, QByteArray& buffer) {
    // One read of the size the file has now; a file that grows meanwhile is read on to its end.
    qsizetype filled = 0;
    // Reserved exactly: a plain resize may round the block up to the next power of two, which
    // for a large log costs as much again.
    const qsizetype wanted = qsizetype(qMax<qint64>(file.size(), 0)) + 1;
    if (buffer.capacity() < wanted) {
        buffer = QByteArray();
        buffer.reserve(wanted);
    }
    buffer.resize(wanted);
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

} // namespace

void read_file_bytes(const QString& path, QByteArray& buffer) {
    QFile file;
    open_regular_file(file, path);
    read_to_end(file, buffer);
}

bool read_file_bytes_if_exists(const QString& path, QByteArray& buffer) {
    QFile file;
    if (!open_regular_file(file, path, true)) {
        buffer.clear();
        return false;
    }
    read_to_end(file, buffer);
    return true;
}

bool read_file_bytes_if_exists(const QString& path, QByteArray& buffer,
                               std::optional<FileIdentity>& identity) {
    QFile file;
    identity.reset();
    if (!open_regular_file(file, path, true)) {
        buffer.clear();
        return false;
    }
    // A regular file just opened: only a failing look at it leaves it without an identity.
    identity = file_identity(file);
    if (!identity)
        throw LogStoreError(errno_reason(errno));
    read_to_end(file, buffer);
    return true;
}

LineBlockReader::LineBlockReader(QByteArray& buffer) : buffer_(buffer) {
    if (buffer_.size() < BLOCK_SIZE)
        buffer_.resize(BLOCK_SIZE);
}

void LineBlockReader::open(const LogVersions& log) {
    if (log.copies.isEmpty()) {
        open(log.path);
        return;
    }
    held_ = read_log_versions(log);
    file_.close();
    holding_ = true;
    at_end_ = false;
}

void LineBlockReader::open(const QString& path) {
    holding_ = false;
    open_regular_file(file_, path);
    carry_begin_ = carry_end_ = 0;
    at_start_ = true;
    at_end_ = false;
}

bool LineBlockReader::open_if_exists(const QString& path) {
    holding_ = false;
    carry_begin_ = carry_end_ = 0;
    at_start_ = true;
    at_end_ = !open_regular_file(file_, path, true);
    return !at_end_;
}

bool LineBlockReader::next(QByteArrayView& block) {
    if (holding_) {
        if (at_end_)
            return false;
        at_end_ = true;
        block = without_bom(held_);
        return !block.isEmpty();
    }
    for (;;) {
        if (at_end_ && carry_begin_ == carry_end_)
            return false;
        const qsizetype filled = refill();
        const qsizetype start = bom_length(filled);
        const char* const begin = buffer_.constData();
        if (at_end_) {
            block = QByteArrayView(begin + start, filled - start);
            return !block.isEmpty();
        }
        const qsizetype cut = whole_lines_end(start, filled);
        carry_begin_ = cut > start ? cut : start;
        carry_end_ = filled;
        if (cut > start) {
            block = QByteArrayView(begin + start, cut - start);
            return true;
        }
    }
}

qsizetype LineBlockReader::refill() {
    char* const data = buffer_.data();
    const qsizetype carried = carry_end_ - carry_begin_;
    if (carry_begin_ > 0 && carried > 0)
        std::memmove(data, data + carry_begin_, size_t(carried));
    carry_begin_ = carry_end_ = 0;
    if (at_end_)
        return carried;
    if (carried == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    const qint64 wanted = buffer_.size() - carried;
    const qint64 got = file_.read(buffer_.data() + carried, wanted);
    if (got < 0)
        throw LogStoreError(file_.errorString());
    // An unbuffered QFile reads on until the request is met or the file ends, so a short read
    // has already met the end: asking again would only cost a call.
    at_end_ = got < wanted;
    return carried + got;
}

qsizetype LineBlockReader::bom_length(qsizetype filled) {
    if (!at_start_ || (filled < 3 && !at_end_))
        return 0;
    at_start_ = false;
    return QByteArrayView(buffer_.constData(), filled).startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

qsizetype LineBlockReader::whole_lines_end(qsizetype start, qsizetype filled) const {
    const char* const begin = buffer_.constData();
    // A CR at the very end may still be the start of CR LF.
    qsizetype cut = filled;
    if (begin[cut - 1] == '\r')
        --cut;
    while (cut > start && !is_line_end(begin[cut - 1]))
        --cut;
    return cut;
}

} // namespace pellomar::log_bytes
