#include "block_reader.h"

#include "byte_text.h"
#include "log_store_error.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <system_error>
#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

namespace pellomar::log_bytes {

namespace {

// A pipe named like a log would block the program on open, a device would never end: only
// regular files (or links to them) are read. A missing file is left to the open's own reason.
void refuse_special_file(const QString& path) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // isFile first: for the usual log one stat answers it, where exists() costs a call more.
    if (!info.isFile() && !info.isDir() && info.exists())
        throw LogStoreError(QStringLiteral("Not a regular file"));
#else
    // One question, and its own failure is the reason: a file the system cannot tell about
    // (an I/O error) is not therefore a special one.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return;
        throw LogStoreError(QString::fromStdString(std::generic_category().message(error)));
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw LogStoreError(QStringLiteral("Not a regular file"));
#endif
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
