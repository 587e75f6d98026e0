/*
 * Works out, in memory, what log files should contain after a session is edited, deleted, added or
 * moved, or a log is renamed or merged; it writes no file itself. Each plan reads the present
 * bytes and pairs them with the new ones, with nullopt standing for no file. Lines enter a log
 * through log_with_lines_added, while a row's line is found by find_session_line and replaced or
 * taken out by rewritten_log. The last two functions compare log names and paths.
 */
#include "log_changes.h"

#include "byte_text.h"
#include "file_identity.h"
#include "log_figures.h"
#include "log_file.h"
#include "platform.h"
#include "session_line.h"
#include "statistics.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace pellomar {

namespace {

// The start of a session line as a number that orders in time; nullopt for a line that is
// no session with fields or whose start does not read.
std::optional<qint64> start_order(QByteArrayView line) {
    const std::optional<SessionFields> fields = read_session_fields(line);
    if (!fields)
        return std::nullopt;
    const std::optional<Stamp> stamp = read_stamp(fields->start);
    if (!stamp)
        return std::nullopt;
    // Whole seconds, so 23:59:59 on day d gives d * 86400 + 86399, one less than midnight of day d
    // + 1. Starts within the same second count as equal.
    return qint64(stamp->date.toJulianDay()) * 86400 + stamp->time.msecsSinceStartOfDay() / 1000;
}

bool is_total_line(QByteArrayView line) {
    return log_bytes::trimmed(line).startsWith("TOTAL:");
}

// Calls visit(line, line_with_its_end) for each line after a byte-order mark.
template <typename Visit> void for_each_line(QByteArrayView text, Visit visit) {
    const char* const end = text.data() + text.size();
    // Text that ends with a line end yields no extra empty line, and empty text yields no call.
    // The views point into text and hold only as long as it does.
    for (const char* p = text.data(); p < end;) {
        const char* const stop = log_bytes::line_end(p, end);
        const char* const next = log_bytes::after_line_end(stop, end);
        visit(QByteArrayView(p, stop), QByteArrayView(p, next));
        p = next;
    }
}

// The start is read once per line here, so that sorting does not parse the lines again at each
// comparison.
struct Pending {
    std::optional<qint64> start;
    QByteArray line;
};

QByteArray read_log(const QString& path) {
    return current_content(path).value_or(QByteArray());
}

} // namespace

QByteArray log_with_lines_added(QByteArrayView bytes, const std::vector<QByteArray>& sessions,
                                const std::vector<QByteArray>& others) {
    const QByteArrayView text = log_bytes::without_bom(bytes);
    std::vector<Pending> pending;
    pending.reserve(sessions.size());
    for (const QByteArray& line : sessions)
        pending.push_back({start_order(line), line});
    // A start that does not read sorts last.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        // Two lines without a readable start compare as equal, which keeps the ordering valid for
        // the sort and leaves them in the order given.
        return a.start && (!b.start || *a.start < *b.start);
    });
    auto next = pending.begin();
    QByteArray out;
    out.reserve(bytes.size() + 128);
    // Puts back the byte-order mark, if there was one, since the loop below sees only the text
    // after it.
    out.append(bytes.first(bytes.size() - text.size()));
    const auto add = [&out](QByteArrayView line) {
        out.append(line);
        out.append(LINE_END);
    };
    for_each_line(text, [&](QByteArrayView line, QByteArrayView whole) {
        if (is_total_line(line))
            return;
        if (const std::optional<qint64> start = start_order(line)) {
            // Strictly earlier, so an equal start stays behind the old line. Adding 10:00 and
            // 11:00 to a log with 09:00 and 11:00 puts 10:00 before the old 11:00, and the new
            // 11:00 is left for the loop after the pass.
            for (; next != pending.end() && next->start && *next->start < *start; ++next)
                add(next->line);
        }
        out.append(whole);
        // Equal sizes mean the line had no line end, which only the last one can lack; without
        // this the next line added would run on from it.
        if (whole.size() == line.size())
            out.append(LINE_END);
    });
    for (; next != pending.end(); ++next)
        add(next->line);
    for (const QByteArray& line : others)
        add(line);
    out.append("TOTAL: ");
    // Summed from the new text rather than adjusted from the old total, so old and added sessions
    // both count. The sum is finished before append can move the buffer that the view points into.
    out.append(log_bytes::format_duration_bytes(
        figures_of(QByteArrayView(out).sliced(bytes.size() - text.size())).total_own));
    out.append(LINE_END);
    return out;
}

QByteArray added_session_line(const EditedSession& session) {
    return edited_session_line(QByteArrayView(), session);
}

std::optional<LogChange> plan_session_rewrite(const QString& path, const TableEntry& row,
                                              const std::optional<EditedSession>& edited) {
    const FileContent before = current_content(path);
    if (!before)
        return std::nullopt;
    const std::optional<MatchedLine> line = find_session_line(*before, row);
    if (!line)
        return std::nullopt;
    std::optional<QByteArray> replacement;
    // Without edited the replacement stays nullopt, which makes rewritten_log drop the line.
    if (edited)
        replacement = edited_session_line(line->text(*before), *edited);
    return LogChange{{{path, before, rewritten_log(*before, *line, replacement)}}};
}

LogChange plan_session_add(const QString& path, const EditedSession& session) {
    // Stays nullopt for a missing log, though the new text is built from empty bytes, so the
    // change can tell a log it creates from one that was empty.
    const FileContent before = current_content(path);
    return LogChange{
        {{path, before,
          log_with_lines_added(before.value_or(QByteArray()), {added_session_line(session)})}}};
}

std::optional<LogChange> plan_session_move(const QString& from_path, const TableEntry& row,
                                           const QString& to_path, const EditedSession& edited) {
    const FileContent from = current_content(from_path);
    if (!from)
        return std::nullopt;
    const std::optional<MatchedLine> line = find_session_line(*from, row);
    if (!line)
        return std::nullopt;
    const QByteArray moved = edited_session_line(line->text(*from), edited);
    // Both new texts are built from the files as they stand now. Were the two paths one file, the
    // second step would be built from bytes that lack the line just added.
    const FileContent to = current_content(to_path);
    return LogChange{{{to_path, to, log_with_lines_added(to.value_or(QByteArray()), {moved})},
                      {from_path, from, rewritten_log(*from, *line, std::nullopt)}}};
}

LogChange plan_log_rename(const QString& from_path, const QString& to_path) {
    const FileContent from = current_content(from_path);
    // The target is not looked at, only recorded as absent, so the caller has to make sure of that
    // first.
    return LogChange{{{to_path, std::nullopt, from}, {from_path, from, std::nullopt}}};
}

LogChange plan_log_merge(const QString& from_path, const QString& into_path) {
    const QByteArray from = read_log(from_path);
    const FileContent into = current_content(into_path);
    std::vector<QByteArray> sessions;
    std::vector<QByteArray> others;
    // Old total lines and blank lines are left behind. A line with session fields but an
    // unreadable start still counts as a session and lands after the dated ones.
    for_each_line(log_bytes::without_bom(from), [&](QByteArrayView line, QByteArrayView) {
        if (is_total_line(line) || log_bytes::trimmed(line).isEmpty())
            return;
        (read_session_fields(line) ? sessions : others).push_back(line.toByteArray());
    });
    return LogChange{
        {{into_path, into, log_with_lines_added(into.value_or(QByteArray()), sessions, others)},
         {from_path, FileContent(from), std::nullopt}}};
}

std::optional<QString> log_differing_in_case(const QString& log_folder, const QString& name) {
    if (QFileInfo::exists(log_file_path(log_folder, name)))
        return std::nullopt;
    for (const QString& path : list_log_files(log_folder)) {
        // Cuts only the last suffix, so "a.b.txt" is compared as "a.b".
        const QString other = QFileInfo(path).completeBaseName();
        if (other.compare(name, Qt::CaseInsensitive) == 0 && other != name)
            return other;
    }
    return std::nullopt;
}

bool same_log_file(const QString& a, const QString& b) {
    const std::optional<FileIdentity> first = file_identity(a);
    const std::optional<FileIdentity> second = file_identity(b);
    // The file number alone is not enough, as two devices may use the same one.
    if (first && second)
        return first->device == second->device && first->file == second->file;
    // Reached when either file has no identity, such as a new name not yet on disk. Cleaning makes
    // "logs/./a.txt" and "logs/a.txt" equal.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
               .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), FILE_NAME_CASE) == 0;
}

} // namespace pellomar
