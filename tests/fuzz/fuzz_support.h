// What the fuzz targets share: a scratch log file on a memory-backed folder where there is one,
// and a line splitter of their own, so the oracles do not reuse the code they check.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtNumeric>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace pellomar::fuzz {

inline const QString& scratch_folder() {
    static QTemporaryDir dir(QDir("/dev/shm").exists()
                                 ? QStringLiteral("/dev/shm/pellomar-fuzz-XXXXXX")
                                 : QDir::temp().filePath("pellomar-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

inline void write_scratch(const QString& path, const char* data, size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(data, qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "scratch file not written\n");
        std::abort();
    }
}

inline bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline QByteArray trim(QByteArrayView text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.sliced(b, e - b).toByteArray();
}

// Lines as a reader that accepts LF, CR LF and CR sees them, after a leading byte-order mark.
inline std::vector<QByteArray> split_lines(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::vector<QByteArray> lines;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // memchr keeps the padding line out of the fuzzer's comparison tracing.
    const auto next = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, size_t(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    while (p < end) {
        const char* const stop = std::min(next(p, '\n'), next(p, '\r'));
        lines.emplace_back(p, stop - p);
        p = stop;
        if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        if (p < end)
            ++p;
    }
    return lines;
}

// The input as a log file. When its first byte ends in the bits 01, a padding line puts the rest
// of the input across the first boundary of the block reader, up to 63 bytes before it, so the
// fuzzer's short inputs reach the carry of lines from one block to the next.
inline QByteArray compose_log(const char* data, size_t size, qsizetype block_size) {
    if (size == 0)
        return {};
    const unsigned char mode = static_cast<unsigned char>(data[0]);
    QByteArray log;
    // One input in four: the padding makes a run many times slower.
    if ((mode & 3) == 1) {
        log = QByteArray(block_size - (mode >> 2) - 1, 'p');
        log.append('\n');
    }
    log.append(data + 1, qsizetype(size - 1));
    return log;
}

// Sum held at the ends of the range, as the totals are.
inline qint64 add_held(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

[[noreturn]] inline void fail(const char* what, QByteArrayView detail = {}) {
    std::fprintf(stderr, "oracle failed: %s [%.*s]\n", what,
                 int(qMin<qsizetype>(detail.size(), 400)), detail.data());
    std::abort();
}

// The input made a log (see compose_log) and written to the scratch file "Work.txt"; returns the
// log's bytes, and its path through path.
inline QByteArray write_scratch_log(const uint8_t* data, size_t size, qsizetype block_size,
                                    QString& path) {
    QByteArray log = compose_log(reinterpret_cast<const char*>(data), size, block_size);
    path = scratch_folder() + QStringLiteral("/Work.txt");
    write_scratch(path, log.constData(), size_t(log.size()));
    return log;
}

} // namespace pellomar::fuzz
