/*
 * Finds which files in a list are sync tools' copies of another file in it, and joins a log with
 * its copies into one text. A name only proposes a log: copy_name_bases cuts the possible
 * originals from it, and copies_by_rule accepts one when it is in the list and both files share a
 * session line. group_conflict_copies turns the result into one entry per log, which
 * read_log_versions later reads afresh from disk. The union holds a session line as often as the
 * version that has it most, so a session found in several versions is not multiplied.
 */
#include "conflict_copies.h"

#include "block_reader.h"
#include "byte_text.h"
#include "log_file.h"
#include "log_store_error.h"
#include "platform.h"
#include "session_line.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <optional>

namespace pellomar {

namespace {

// The Windows cloud backup adds the computer's name, which is at most 15 characters.
constexpr qsizetype MOST_COMPUTER_NAME = 15;

// True for an empty text, so a caller that needs at least one character must test for that itself.
bool all_of(QStringView text, bool (*accepted)(QChar)) {
    return std::all_of(text.begin(), text.end(), accepted);
}

// ASCII digits only, where QChar::isDigit would also accept those of other scripts.
bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool is_upper_or_digit(QChar c) {
    return is_digit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool is_name_character(QChar c) {
    return is_upper_or_digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           c == QLatin1Char('-');
}

// The text inside a last pair of brackets: "{base} ({inner})".
bool is_bracket_mark(QStringView inner) {
    // A single digit from 1 to 9 only, so a name such as "Work (2024)" is not taken for a copy.
    if (inner.size() == 1 && inner[0] >= QLatin1Char('1') && inner[0] <= QLatin1Char('9'))
        return true;
    if (inner.startsWith(QLatin1String("conflict ")) && inner.size() > 9)
        return true;
    if (inner.startsWith(QLatin1String("conflicted copy ")) && inner.size() > 16)
        return true;
    // The phrase is 19 characters long; a name must stand before it and something must follow it.
    const qsizetype owner = inner.indexOf(QLatin1String("'s conflicted copy "));
    return owner > 0 && inner.size() > owner + 19;
}

// "-{date}-{time}-{id}": eight digits, six digits, seven letters or digits.
bool is_sync_conflict_mark(QStringView mark) {
    // The length, 23, is tested first, which keeps the fixed positions after it within the text.
    return mark.size() == 8 + 1 + 6 + 1 + 7 && mark[8] == QLatin1Char('-') &&
           mark[15] == QLatin1Char('-') && all_of(mark.first(8), is_digit) &&
           all_of(mark.sliced(9, 6), is_digit) && all_of(mark.sliced(16), is_upper_or_digit);
}

QString name_key(const QString& name) {
    return FILE_NAME_CASE == Qt::CaseInsensitive ? name.toCaseFolded() : name;
}

// A file that cannot be read gives nullopt instead of an exception, so one bad file does not stop
// the work on the others.
std::optional<QByteArray> bytes_of(const QString& path) {
    QByteArray bytes;
    try {
        log_bytes::read_file_bytes(path, bytes);
    } catch (const LogStoreError&) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QStringList copy_name_bases(QStringView file_name) {
    if (!is_log_file_name(file_name))
        return {};
    // The four characters cut are the extension. For "Work (1).txt" the stem is "Work (1)", open
    // is 4, and the text between the brackets starts at 6 with length 8 - 4 - 3 = 1.
    const QStringView stem = file_name.chopped(4);
    QStringList bases;
    if (stem.endsWith(QLatin1Char(')'))) {
        const qsizetype open = stem.lastIndexOf(QLatin1String(" ("));
        if (open > 0 && is_bracket_mark(stem.sliced(open + 2, stem.size() - open - 3)))
            bases << stem.first(open).toString();
    }
    const QLatin1String sync_mark(".sync-conflict-");
    if (const qsizetype at = stem.lastIndexOf(sync_mark);
        at > 0 && is_sync_conflict_mark(stem.sliced(at + sync_mark.size())))
        bases << stem.first(at).toString();
    // A computer's name may hold dashes itself, so each dash is tried from the right: "Work-MY-PC"
    // gives "Work-MY" and "Work". Once the tail is longer than 15 characters, dashes further left
    // can only make it longer, and the search stops.
    for (qsizetype dash = stem.lastIndexOf(QLatin1Char('-')); dash > 0;
         dash = stem.lastIndexOf(QLatin1Char('-'), dash - 1)) {
        const QStringView computer = stem.sliced(dash + 1);
        if (computer.size() > MOST_COMPUTER_NAME)
            break;
        if (!computer.isEmpty() && all_of(computer, is_name_character))
            bases << stem.first(dash).toString();
    }
    // Longest first, because copies_by_rule takes the first base that fits: with both "Work-A" and
    // "Work" there, "Work-A-B" is tested against "Work-A" first.
    std::stable_sort(bases.begin(), bases.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    bases.removeDuplicates();
    return bases;
}

// One common session line is enough. A text without session lines shares none, so an empty log is
// never matched by its name alone.
bool share_session_line(QByteArrayView a, QByteArrayView b) {
    const QHash<QByteArray, int> in_a = session_line_counts(a);
    if (in_a.isEmpty())
        return false;
    b = log_bytes::without_bom(b);
    log_bytes::LineCursor cursor(b.data(), b.data() + b.size());
    QByteArrayView line;
    while (cursor.next(line)) {
        line = log_bytes::trimmed(line);
        if (in_a.contains(line.toByteArray()) && read_session_line(line))
            return true;
    }
    return false;
}

namespace {

// The copy's session lines missing from held (counts of the lines so far), which they join.
void add_missing(QHash<QByteArray, int>& held, QByteArrayView copy,
                 std::vector<QByteArray>& missing) {
    // seen counts within this copy, held is the highest count of the versions so far. With 1 held
    // and 3 in the copy, the first occurrence is covered and the next two are added, raising held
    // to 3; a later copy with 3 then adds nothing.
    QHash<QByteArray, int> seen;
    const QByteArrayView text = log_bytes::without_bom(copy);
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView line;
    while (cursor.next(line)) {
        line = log_bytes::trimmed(line);
        if (!read_session_line(line))
            continue;
        const QByteArray key = line.toByteArray();
        int& most = held[key];
        if (++seen[key] > most) {
            ++most;
            missing.push_back(key);
        }
    }
}

} // namespace

std::vector<QByteArray> missing_session_lines(QByteArrayView log, QByteArrayView copy) {
    QHash<QByteArray, int> held = session_line_counts(log);
    std::vector<QByteArray> missing;
    add_missing(held, copy, missing);
    return missing;
}

QByteArray union_of_versions(QByteArrayView log, const std::vector<QByteArray>& copies) {
    QHash<QByteArray, int> held = session_line_counts(log);
    std::vector<QByteArray> missing;
    for (const QByteArray& copy : copies)
        add_missing(held, copy, missing);
    QByteArray out = log.toByteArray();
    // Without this, the first added line would run on from an unfinished last line of the log.
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out.append(LINE_END);
    // Added lines go at the end in the order found, not at their places by start.
    for (const QByteArray& line : missing) {
        out.append(line);
        out.append(LINE_END);
    }
    return out;
}

namespace {

// Which log each file is a copy of by the rule, at the chain's end; -1 for a log. Files are
// read only for a name of a copy's form whose log is there, each at most once.
std::vector<qsizetype> copies_by_rule(const QStringList& paths, const std::vector<QString>& names,
                                      const std::vector<QStringList>& bases) {
    QHash<QString, qsizetype> by_name;
    by_name.reserve(paths.size());
    // Keyed by the name without its four-character extension, the same form the bases have. Every
    // path must therefore be that of a log file.
    for (qsizetype i = 0; i < paths.size(); ++i)
        by_name.insert(name_key(names[size_t(i)].chopped(4)), i);
    std::vector<qsizetype> copy_of(size_t(paths.size()), -1);
    QHash<qsizetype, std::optional<QByteArray>> read;
    const auto bytes = [&](qsizetype i) -> const std::optional<QByteArray>& {
        auto found = read.find(i);
        if (found == read.end())
            found = read.insert(i, bytes_of(paths[i]));
        return *found;
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        for (const QString& base : bases[size_t(i)]) {
            const auto log = by_name.constFind(name_key(base));
            if (log == by_name.cend() || *log == i)
                continue;
            const std::optional<QByteArray>& copy = bytes(i);
            const std::optional<QByteArray>& original = bytes(*log);
            if (copy && original && share_session_line(*original, *copy)) {
                copy_of[size_t(i)] = *log;
                break;
            }
        }
    }
    // A copy of a copy ("Work (1) (1).txt") belongs to the log at the chain's end; a base is
    // always shorter than its copy's name, so every chain ends.
    for (qsizetype& root : copy_of) {
        // With copy_of {-1, 0, 1} the last entry moves from 1 to 0 and stops there, since file 0
        // is a log. Afterwards every copy points straight at a log, which group_conflict_copies
        // relies on.
        while (root >= 0 && copy_of[size_t(root)] >= 0)
            root = copy_of[size_t(root)];
    }
    return copy_of;
}

} // namespace

std::vector<LogVersions> group_conflict_copies(const QStringList& paths) {
    // Part of every reading of the folder (first_load, table_load): names are cut from the
    // paths, not asked of QFileInfo, and a folder with no name of a copy's form (the usual
    // case) costs one look at each name and nothing more.
    std::vector<QString> names;
    names.reserve(size_t(paths.size()));
    std::vector<QStringList> bases(size_t(paths.size()));
    bool any_copy_name = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // For a path without a slash lastIndexOf gives -1, and the whole path is the name.
        names.push_back(paths[i].sliced(paths[i].lastIndexOf(QLatin1Char('/')) + 1));
        bases[size_t(i)] = copy_name_bases(names.back());
        any_copy_name = any_copy_name || !bases[size_t(i)].isEmpty();
    }
    std::vector<LogVersions> logs;
    logs.reserve(size_t(paths.size()));
    if (!any_copy_name) {
        for (const QString& path : paths)
            logs.push_back({path, {}});
        return logs;
    }
    const std::vector<qsizetype> copy_of = copies_by_rule(paths, names, bases);
    // Where each log's entry stands in logs; copies keep -1. All logs are placed before any copy
    // is attached, as a copy may be listed before its log: for "Work (1).txt", "Work.txt" copy_of
    // is {1, -1}, place becomes {-1, 0}, and the copy joins logs[0].
    std::vector<qsizetype> place(size_t(paths.size()), -1);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (copy_of[size_t(i)] >= 0)
            continue;
        place[size_t(i)] = qsizetype(logs.size());
        logs.push_back({paths[i], {}});
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (copy_of[size_t(i)] >= 0)
            logs[size_t(place[size_t(copy_of[size_t(i)])])].copies << paths[i];
    }
    return logs;
}

// Only the log itself must be readable, and its failure throws; a copy that cannot be read is left
// out of the union.
QByteArray read_log_versions(const LogVersions& log) {
    QByteArray bytes;
    log_bytes::read_file_bytes(log.path, bytes);
    if (log.copies.isEmpty())
        return bytes;
    std::vector<QByteArray> copies;
    for (const QString& path : log.copies) {
        if (std::optional<QByteArray> copy = bytes_of(path))
            copies.push_back(std::move(*copy));
    }
    return union_of_versions(bytes, copies);
}

} // namespace pellomar
