#include "log_file.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "byte_text.h"
#include "log_store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtNumeric>
#include <cmath>
#include <limits>

namespace pellomar {

namespace {

using log_bytes::trimmed;

#ifdef Q_OS_WIN
constexpr QByteArrayView LINE_END = "\r\n";
#else
constexpr QByteArrayView LINE_END = "\n";
#endif

// Kept lines trimmed, blank and "TOTAL:" lines dropped, the added lines (if any) on lines of
// their own, then the fresh total line. The total is taken over every line, as it stands.
QByteArray rewritten_content(QByteArrayView old_bytes, QByteArrayView added) {
    old_bytes = log_bytes::without_bom(old_bytes);
    const qint64 total = log_bytes::add_clamped(log_bytes::sum_durations(old_bytes, "TIME: "),
                                                log_bytes::sum_durations(added, "TIME: "));
    QByteArray out;
    out.reserve(old_bytes.size() + added.size() + 64);
    for (const QByteArrayView part : {old_bytes, added}) {
        log_bytes::LineCursor cursor(part.data(), part.data() + part.size());
        QByteArrayView line;
        while (cursor.next(line)) {
            line = trimmed(line);
            if (line.isEmpty() || line.startsWith("TOTAL:"))
                continue;
            out.append(line);
            out.append(LINE_END);
        }
    }
    out.append("TOTAL: ");
    out.append(log_bytes::format_duration_bytes(total));
    out.append(LINE_END);
    return out;
}

QByteArray read_existing(const QString& path) {
    QByteArray bytes;
    log_bytes::read_file_bytes(path, bytes);
    return bytes;
}

constexpr QFileDevice::Permissions WRITE_BITS = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther;

void set_permissions(const QString& path, QFileDevice::Permissions permissions) {
    QFile file(path);
    if (!file.setPermissions(permissions))
        throw LogStoreError(file.errorString());
}

QFileDevice::Permissions existing_permissions(const QString& path) {
    if (!QFileInfo::exists(path))
        throw LogStoreError(QStringLiteral("No such file or directory"));
    return QFile::permissions(path);
}

} // namespace

QString format_timestamp(const QDateTime& local) {
    return local.toString(QStringLiteral("dd-MM-yy HH:mm:ss"));
}

QString log_file_path(const QString& log_folder, const QString& name) {
    return QDir(log_folder).filePath(name + QLatin1String(".txt"));
}

QString session_line(const QString& start, const QString& stop, const QString& duration,
                     bool recovered) {
    QString line = start + QLatin1String(" | ") + stop + QLatin1String(" | TIME: ") + duration;
    if (recovered)
        line += QLatin1String(" | Recovered session");
    return line;
}

qint64 calculate_total(const QString& path) {
    if (!QFileInfo::exists(path))
        return 0;
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    reader.open(path);
    qint64 total = 0;
    QByteArrayView block;
    while (reader.next(block))
        total = log_bytes::add_clamped(total, log_bytes::sum_durations(block, "TIME: "));
    return total;
}

void write_total_to_file(const QString& path) {
    if (!QFileInfo::exists(path))
        throw LogStoreError(QStringLiteral("No such file or directory"));
    save_file_atomically(path, rewritten_content(read_existing(path), {}));
}

void append_session_line(const QString& path, const QString& line) {
    const QFileInfo info(path);
    // A link is read through but replaced, never written through: its target's bits stay.
    const bool cleared = info.exists() && !info.isSymbolicLink() && is_log_read_only(path);
    if (cleared)
        clear_log_read_only(path);
    try {
        const QByteArray old_bytes = info.exists() ? read_existing(path) : QByteArray();
        save_file_atomically(path, rewritten_content(old_bytes, line.toUtf8()));
    } catch (const LogStoreError&) {
        // The old bytes are intact; so is their protection, as far as the disk allows.
        if (cleared) {
            try {
                set_log_read_only(path);
            } catch (const LogStoreError&) {
            }
        }
        throw;
    }
}

bool log_contains_line(const QString& path, const QString& line) {
    if (!QFileInfo::exists(path))
        return false;
    const QByteArray bytes = read_existing(path);
    const QByteArray wanted = line.toUtf8();
    const QByteArrayView wanted_trimmed = trimmed(wanted);
    const QByteArrayView text = log_bytes::without_bom(bytes);
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView candidate;
    while (cursor.next(candidate)) {
        if (trimmed(candidate) == wanted_trimmed)
            return true;
    }
    return false;
}

void set_log_read_only(const QString& path) {
    set_permissions(path, existing_permissions(path) & ~WRITE_BITS);
}

void clear_log_read_only(const QString& path) {
    set_permissions(path, existing_permissions(path) | QFileDevice::WriteOwner);
}

bool is_log_read_only(const QString& path) {
    return QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

} // namespace pellomar
