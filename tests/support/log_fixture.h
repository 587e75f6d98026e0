// Small helpers for tests that build log folders from string literals.
#pragma once

#include "log_cache.h"
#include "platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

namespace pellomar::test {

// A cache whose clock runs an hour ahead: a log written by the test a moment ago counts as
// changed long before its reading, as the logs a user keeps do, so that kept figures are used
// and a change must be told by the file's identity.
inline LogCache cache_of_old_logs(qint64 timestamp_resolution_ns = 1) {
    return LogCache(timestamp_resolution_ns,
                    [] { return file_system_now_ns() + qint64(3600) * 1'000'000'000; });
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Windows writes CR LF where Linux writes LF. The shared tests spell lines with "\n", so on
// Windows what the program wrote is compared with its CR LF read as LF; the CR LF bytes
// themselves are checked by the Windows tests.
inline QByteArray as_written_here(QByteArray bytes) {
#ifdef Q_OS_WIN
    bytes.replace("\r\n", "\n");
#endif
    return bytes;
}

// A text spelled with "\n" as the program writes it here: each line end the platform's.
inline QByteArray with_line_ends_here(QByteArray text) {
    return LINE_END == "\n" ? text : text.replace("\n", LINE_END);
}

// The bytes as stored, line ends as they are.
inline QByteArray raw_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline QByteArray read_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable: ") + file.errorString().toUtf8() + ">";
    return as_written_here(file.readAll());
}

// The lock file a log's save leaves in its folder: left out of the listings below while it is
// the empty regular file it must always be, so any byte written to it still shows.
inline QStringList without_lock_file(const QString& folder, QStringList names) {
    const QString lock = QStringLiteral(".pellomar-lock");
    const QFileInfo info(QDir(folder).filePath(lock));
    if (info.isFile() && !info.isSymLink() && info.size() == 0)
        names.removeAll(lock);
    return names;
}

// Every entry of the folder, hidden ones too (but the lock file above), sorted by name.
inline QStringList folder_entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return without_lock_file(folder, names);
}

inline QString in(const QDir& dir, const QString& name) {
    return dir.filePath(name);
}

} // namespace pellomar::test
