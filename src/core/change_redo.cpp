/*
 * Replays a planned edit on a text that has changed since, treating each text as counts of trimmed
 * lines. redone_on compares the counts of before and after, walks current once to drop what the
 * edit removed and count what stays, then picks the added lines that current still lacks. The walk
 * must come before that last step, which needs its counts. Blank and total lines are not counted,
 * so the walk keeps them.
 */
#include "change_redo.h"

#include "byte_text.h"
#include "log_changes.h"
#include "session_line.h"

#include <QHash>
#include <vector>

namespace pellomar {

namespace {

bool counted(QByteArrayView line) {
    return !line.isEmpty() && !line.startsWith("TOTAL:");
}

// Each line of the text, trimmed, in order; total lines and blank lines aside.
std::vector<QByteArray> lines_of(QByteArrayView text) {
    std::vector<QByteArray> lines;
    text = log_bytes::without_bom(text);
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView line;
    while (cursor.next(line)) {
        line = log_bytes::trimmed(line);
        if (counted(line))
            lines.push_back(line.toByteArray());
    }
    return lines;
}

QHash<QByteArray, int> counts_of(const std::vector<QByteArray>& lines) {
    QHash<QByteArray, int> counts;
    for (const QByteArray& line : lines)
        ++counts[line];
    return counts;
}

} // namespace

QByteArray redone_on(QByteArrayView before, QByteArrayView after, QByteArrayView current) {
    const std::vector<QByteArray> after_lines = lines_of(after);
    const QHash<QByteArray, int> had = counts_of(lines_of(before));
    const QHash<QByteArray, int> has = counts_of(after_lines);
    QHash<QByteArray, int> to_remove;
    // A line held 3 times before and once after gives gone = 2; one missing from after counts as 0
    // there.
    for (auto it = had.cbegin(); it != had.cend(); ++it) {
        if (const int gone = it.value() - has.value(it.key()); gone > 0)
            to_remove.insert(it.key(), gone);
    }

    // current's lines byte for byte, but those the change took away.
    QByteArray kept;
    QHash<QByteArray, int> in_current;
    const QByteArrayView text = log_bytes::without_bom(current);
    // Puts back the byte-order mark if current has one: the two sizes then differ by 3, otherwise
    // by 0.
    kept.append(current.first(current.size() - text.size()));
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        const char* const stop = log_bytes::line_end(p, end);
        const char* const next = log_bytes::after_line_end(stop, end);
        const QByteArrayView whole(p, next);
        const QByteArray line = log_bytes::trimmed(QByteArrayView(p, stop)).toByteArray();
        p = next;
        if (counted(line)) {
            if (int& left = to_remove[line]; left > 0) {
                --left;
                continue;
            }
            ++in_current[line];
        }
        kept.append(whole);
    }

    // The lines the change brought, as often as current lacks them.
    std::vector<QByteArray> sessions;
    std::vector<QByteArray> others;
    QHash<QByteArray, int> added;
    for (const QByteArray& line : after_lines) {
        if (has.value(line) <= had.value(line))
            continue;
        // With had 0, has 2 and one already in current, the first occurrence gives 1 + 1 and is
        // added, the second 2 + 1 and is skipped.
        if (++added[line] + in_current.value(line) > has.value(line))
            continue;
        (read_session_line(line) ? sessions : others).push_back(line);
    }
    return log_with_lines_added(kept, sessions, others);
}

} // namespace pellomar
