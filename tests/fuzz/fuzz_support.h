// What the fuzz targets share: a scratch log file on a memory-backed folder where there is one,
// and a line splitter of their own, so the oracles do not reuse the code they check.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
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
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

[[noreturn]] inline void fail(const char* what, QByteArrayView detail = {}) {
    std::fprintf(stderr, "oracle failed: %s [%.*s]\n", what,
                 int(qMin<qsizetype>(detail.size(), 400)), detail.data());
    std::abort();
}

} // namespace pellomar::fuzz
