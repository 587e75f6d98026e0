#include "log_file.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "byte_text.h"
#include "figure_scan.h"
#include "folder_entries.h"
#include "log_figures.h"
#include "log_folder_lock.h"
#include "log_permissions.h"
#include "log_store_error.h"
#include "platform.h"
#include "session_line.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtNumeric>
#include <cmath>
#include <cstring>
#include <limits>

namespace pellomar {

namespace {

using log_bytes::trimmed;

// True when every line of the text is one the rewrite below keeps as it stands: not blank, no
// blanks around it, ended by this platform's line end, and no total line but the last one.
// last_line is where the last line begins.
bool in_program_form(QByteArrayView text, qsizetype& last_line) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // With LF line ends a CR anywhere is out of form: one search instead of one per line.
    const bool lf_only = LINE_END.size() == 1;
    if (lf_only && begin != end && log_bytes::find_byte(begin, end, '\r'))
        return false;
    last_line = 0;
    const char* p = begin;
    while (p < end) {
        const char* const stop = log_bytes::find_byte(p, end, '\n');
        if (!stop)
            return false;
        const char* const line_stop = stop + 1 - LINE_END.size();
        if (line_stop <= p || (!lf_only && *line_stop != '\r') || log_bytes::is_blank(*p) ||
            log_bytes::is_blank(line_stop[-1]) ||
            (!lf_only && log_bytes::find_byte(p, line_stop, '\r')))
            return false;
        const bool total_line = line_stop - p >= 6 && std::memcmp(p, "TOTAL:", 6) == 0;
        if (total_line && stop + 1 != end)
            return false;
        last_line = total_line ? p - begin : text.size();
        p = stop + 1;
    }
    return true;
}

// Kept lines trimmed, blank and "TOTAL:" lines dropped, the added lines (if any) on lines of
// their own, then the fresh total line. The total is taken over every line, as it stands. A
// log already in that form keeps its bytes up to its total line.
QByteArray rewritten_content(QByteArrayView old_bytes, QByteArrayView added) {
    old_bytes = log_bytes::without_bom(old_bytes);
    const qint64 total =
        log_bytes::add_clamped(figures_of(old_bytes).total_own, figures_of(added).total_own);
    QByteArray out;
    out.reserve(old_bytes.size() + added.size() + 64);
    const auto append_lines = [&out](QByteArrayView part) {
        log_bytes::LineCursor cursor(part.data(), part.data() + part.size());
        QByteArrayView line;
        while (cursor.next(line)) {
            line = trimmed(line);
            if (line.isEmpty() || line.startsWith("TOTAL:"))
                continue;
            out.append(line);
            out.append(LINE_END);
        }
    };
    if (qsizetype kept = 0; in_program_form(old_bytes, kept))
        out.append(old_bytes.first(kept));
    else
        append_lines(old_bytes);
    append_lines(added);
    out.append("TOTAL: ");
    out.append(format_total(total).toLatin1());
    out.append(LINE_END);
    return out;
}

// Whether one of the text's lines, trimmed, is the line.
bool holds_line(QByteArrayView text, QByteArrayView line) {
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView each;
    while (cursor.next(each)) {
        if (trimmed(each) == line)
            return true;
    }
    return false;
}

} // namespace

QString format_timestamp(const QDateTime& local) {
    return local.toString(QStringLiteral("dd-MM-yy HH:mm:ss"));
}

QString log_file_path(const QString& log_folder, const QString& name) {
    return QDir(log_folder).filePath(name + QLatin1String(".txt"));
}

QString stored_log_name(const QString& log_folder, const QString& name) {
    const QString listed = file_name_as_listed(log_file_path(log_folder, name));
    if (!is_log_file_name(listed) || listed.size() <= 4)
        return name;
    return listed.chopped(4);
}

QString log_name_of_file(const QString& path) {
    return QFileInfo(path).fileName().chopped(4);
}

bool is_log_file_name(QStringView file_name, Qt::CaseSensitivity extension_case) {
    return file_name.endsWith(QLatin1String(".txt"), extension_case);
}

QString note_field(const QString& note) {
    const QString text = normalized_note(note);
    return text.isEmpty() ? QString() : QLatin1String(" | Note: ") + text;
}

QString session_line(const QString& start, const QString& stop, const QString& duration,
                     bool recovered, const QString& note) {
    QString line = start + QLatin1String(" | ") + stop + QLatin1String(" | TIME: ") + duration;
    if (recovered)
        line += QLatin1String(" | Recovered session");
    return line + note_field(note);
}

QByteArray rewritten_log(QByteArrayView old_bytes, QByteArrayView added) {
    return rewritten_content(old_bytes, added);
}

LogFigures append_session_line(const QString& path, const QString& line) {
    // From the read to the rename, so that another Pellomar's save of this log can neither
    // come in between and be overwritten nor lose its own line to this one.
    const LogFolderLock lock(QFileInfo(path).absolutePath());
    // A link is read through but replaced, never written through: its target's bits stay. The
    // old file is never made writable: the new one takes its place read-only.
    const QByteArray added = line.toUtf8();
    const std::optional<QByteArray> content = save_over_read_version(
        path,
        [&added](QByteArrayView current, bool, bool again) -> std::optional<QByteArray> {
            // A version that arrived with this very line (the other side took it over already)
            // holds the session once.
            if (again && holds_line(current, added))
                return current.toByteArray();
            return rewritten_content(current, added);
        },
        FinalAccess::read_only);
    return figures_of(content ? *content : QByteArray());
}

std::optional<qint64> timestamp_order(QByteArrayView text) {
    // "dd-MM-yy HH:mm:ss"
    if (text.size() != 17 || text[2] != '-' || text[5] != '-' || text[8] != ' ' ||
        text[11] != ':' || text[14] != ':')
        return std::nullopt;
    int fields[6] = {};
    for (qsizetype i = 0; i < 6; ++i) {
        const char high = text[i * 3];
        const char low = text[i * 3 + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9')
            return std::nullopt;
        fields[i] = (high - '0') * 10 + (low - '0');
    }
    const int day = fields[0], month = fields[1], year = fields[2];
    const int hour = fields[3], minute = fields[4], second = fields[5];
    if (!QDate(2000 + year, month, day).isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 +
           second;
}

bool is_written_duration(QByteArrayView text) {
    if (const qsizetype d = text.indexOf("d "); d >= 0) {
        if (d == 0 || text[0] == '0')
            return false;
        for (const char c : text.first(d)) {
            if (c < '0' || c > '9')
                return false;
        }
        text = text.sliced(d + 2);
    }
    const auto two_digits = [&text](qsizetype at, int below) {
        const char high = text[at];
        const char low = text[at + 1];
        return high >= '0' && high <= '9' && low >= '0' && low <= '9' &&
               (high - '0') * 10 + (low - '0') < below;
    };
    return text.size() == 8 && text[2] == ':' && text[5] == ':' && two_digits(0, 24) &&
           two_digits(3, 60) && two_digits(6, 60);
}

bool log_covers_session(const QString& path, QByteArrayView start, QByteArrayView stop) {
    const std::optional<qint64> stop_order = timestamp_order(stop);
    if (start.isEmpty() || !stop_order)
        return false;
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    if (!reader.open_if_exists(path))
        return false;
    QByteArrayView block;
    while (reader.next(block)) {
        log_bytes::LineCursor cursor(block.data(), block.data() + block.size());
        QByteArrayView line;
        while (cursor.next(line)) {
            // Most lines start elsewhere: only those that begin with the start are read.
            if (!trimmed(line).startsWith(start))
                continue;
            const std::optional<SessionLine> session = read_session_line(line);
            if (!session || !session->has_fields || session->start != start)
                continue;
            const std::optional<qint64> stored_stop = timestamp_order(session->stop);
            if (stored_stop && *stored_stop >= *stop_order)
                return true;
        }
    }
    return false;
}

void set_log_read_only(const QString& path) {
    change_write_permission(path, false);
}

void clear_log_read_only(const QString& path) {
    change_write_permission(path, true);
}

bool is_log_read_only(const QString& path) {
    return QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

} // namespace pellomar
