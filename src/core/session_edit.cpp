#include "session_edit.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "byte_text.h"
#include "duration_text.h"
#include "log_changes.h"
#include "log_figures.h"
#include "log_file.h"
#include "log_folder_lock.h"
#include "log_store_error.h"
#include "platform.h"
#include "session_line.h"

#include <QFileInfo>

namespace pellomar {

namespace {

// A file replaced this often between planning and checking is being written all the time.
constexpr int MOST_PLANS = 4;

// The table decodes with replacement characters, so the comparison is of the decoded texts.
bool reads_as(const SessionLine& session, const TableEntry& row) {
    return session.has_fields && session.table_seconds &&
           QString::fromUtf8(session.start) == row.start &&
           QString::fromUtf8(session.stop) == row.stop &&
           format_time(static_cast<double>(*session.table_seconds)) == row.duration;
}

// Calls visit(begin, end, line_end_end) for each line of text, offsets into text.
template <typename Visit> void for_each_line(QByteArrayView text, Visit visit) {
    const char* const base = text.data();
    const char* const end = base + text.size();
    for (const char* p = base; p < end;) {
        const char* const stop = log_bytes::line_end(p, end);
        const char* const next = log_bytes::after_line_end(stop, end);
        visit(p - base, stop - base, next - base);
        p = next;
    }
}

} // namespace

std::optional<MatchedLine> find_session_line(QByteArrayView bytes, const TableEntry& row) {
    const qsizetype bom = bytes.size() - log_bytes::without_bom(bytes).size();
    std::optional<MatchedLine> found;
    for_each_line(bytes.sliced(bom), [&](qsizetype begin, qsizetype end, qsizetype) {
        if (found)
            return;
        const std::optional<SessionLine> session =
            read_session_line(bytes.sliced(bom + begin, end - begin));
        if (session && reads_as(*session, row))
            found = MatchedLine{bom + begin, bom + end, session->recovered};
    });
    return found;
}

namespace {

bool stamp_is(QByteArrayView text, const QDateTime& time) {
    const std::optional<Stamp> stamp = read_stamp(text);
    return stamp && stamp->date == time.date() && stamp->time == time.time();
}

} // namespace

QByteArray edited_session_line(QByteArrayView old_line, const EditedSession& session) {
    const QByteArrayView tail = session_line_tail(old_line);
    // Stamps left as they were keep the line's own fields: STOP's duration counts the
    // fractions of a second the stamps drop, and a note edit or a move must not change it.
    const std::optional<SessionFields> fields = read_session_fields(old_line);
    QByteArray line =
        fields && stamp_is(fields->start, session.start) && stamp_is(fields->stop, session.stop)
            ? old_line.first(old_line.size() - tail.size()).toByteArray()
            : session_line(format_timestamp(session.start), format_timestamp(session.stop),
                           format_time(static_cast<double>(session.start.secsTo(session.stop))))
                  .toUtf8();
    if (!session.note) {
        line.append(tail);
    } else {
        line.append(without_note(tail));
        line.append(note_field(*session.note).toUtf8());
    }
    return line;
}

QByteArray rewritten_log(QByteArrayView bytes, const MatchedLine& line,
                         const std::optional<QByteArray>& replacement) {
    const qsizetype bom = bytes.size() - log_bytes::without_bom(bytes).size();
    QByteArray out;
    out.reserve(bytes.size() + 64);
    out.append(bytes.first(bom));
    for_each_line(bytes.sliced(bom), [&](qsizetype begin, qsizetype end, qsizetype next) {
        begin += bom;
        end += bom;
        next += bom;
        if (begin == line.begin) {
            if (replacement) {
                out.append(*replacement);
                out.append(LINE_END);
            }
            return;
        }
        const QByteArrayView text = bytes.sliced(begin, end - begin);
        if (log_bytes::trimmed(text).startsWith("TOTAL:"))
            return;
        out.append(bytes.sliced(begin, next - begin));
        // A last line without its line end must not run into the total line.
        if (next == end)
            out.append(LINE_END);
    });
    const qint64 total = figures_of(QByteArrayView(out).sliced(bom)).total_own;
    out.append("TOTAL: ");
    out.append(log_bytes::format_duration_bytes(total));
    out.append(LINE_END);
    return out;
}

RewriteOutcome rewrite_log_lines(const QString& path, const TableEntry& row,
                                 const std::optional<EditedSession>& edited) {
    // From the read to the rename, as STOP's append: another Pellomar's save of this log can
    // neither come in between nor be lost to this one.
    const LogFolderLock lock(QFileInfo(path).absolutePath());
    // A sync tool takes no lock: a version it put in place between the plan and its check is
    // planned on again.
    for (int attempt = 1;; ++attempt) {
        std::optional<LogChange> change = plan_session_rewrite(path, row, edited);
        if (!change)
            return {};
        // A link is replaced, never written through: its target keeps its bits. The old file
        // is never made writable: the new one takes its place read-only.
        try {
            const QString warning = apply_log_change(QString(), *change);
            return {true, warning, std::move(*change)};
        } catch (const FileChangedError&) {
            if (attempt == MOST_PLANS)
                throw;
        }
    }
}

} // namespace pellomar
