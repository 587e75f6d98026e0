// Editing and deleting one stored session: finding the line a table row stands for, by the
// table's own reading of it, and rewriting the log around that one line. Every other line keeps
// its bytes; only the total line is made afresh.
#pragma once

#include "log_scan.h"
#include "two_log_change.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

namespace pellomar {

// A session as the edit window gives it: local date and time, whole seconds, and the note
// (none: the line's own note stays).
struct EditedSession {
    QDateTime start;
    QDateTime stop;
    std::optional<QString> note = {};
};

// Where the row's line lies in the bytes: [begin, end) without its line end. The row's texts
// are what the table shows: the first two fields trimmed, the duration normalised.
struct MatchedLine {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool recovered = false;
    QByteArrayView text(QByteArrayView bytes) const { return bytes.sliced(begin, end - begin); }
};

// The first line whose start, stop and duration read as the row shows them; nullopt when the
// file holds none (it changed since the table was loaded).
std::optional<MatchedLine> find_session_line(QByteArrayView bytes, const TableEntry& row);

// The session line the program writes for an edited session: its three fields afresh, then
// everything the old line held after its duration byte for byte ("| Recovered session", fields
// written by hand), its note replaced when the edit gives one (an empty one removes it).
QByteArray edited_session_line(QByteArrayView old_line, const EditedSession& session);

// The bytes with the matched line replaced (or, without a replacement, removed), every other
// line byte for byte, the "TOTAL:" lines dropped and a fresh total line last.
QByteArray rewritten_log(QByteArrayView bytes, const MatchedLine& line,
                         const std::optional<QByteArray>& replacement);

struct RewriteOutcome {
    // False when no line matches: nothing was written.
    bool found = false;
    // The new bytes are in place, but not yet sure to outlast a power cut, or the file could
    // not be made read-only again: why.
    QString warning;
    // What was written, for an undo.
    LogChange change = {};
};

// Reads the log, finds the row's line and saves the rewritten log in one atomic save; the
// file is read-only afterwards, as after every write. Throws LogStoreError only when nothing
// was stored, the old bytes and their protection intact. A link is read through and replaced by
// a regular file. Every edit and delete of a stored session goes through here.
RewriteOutcome rewrite_log_lines(const QString& path, const TableEntry& row,
                                 const std::optional<EditedSession>& edited);

} // namespace pellomar
