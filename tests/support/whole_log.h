// The check the crash tests make after every killed write: the log is whole, made only of one
// repeated session line and its total line, each with the line end the platform writes.
#pragma once

#include "log_file.h"

#include <QByteArray>
#include <QByteArrayView>

namespace pellomar::test {

// Sessions in a whole log of `line` lines, or -1 with the fault in why.
inline int sessions_in_whole_log(const QByteArray& bytes, const QByteArray& line,
                                 QByteArrayView line_end, QByteArray& why) {
    if (!bytes.endsWith(line_end)) {
        why = "the last line has no line end " + line_end.toByteArray().toHex();
        return -1;
    }
    const QList<QByteArray> lines = bytes.chopped(line_end.size()).split('\n');
    // The split leaves a CR LF's CR on each line but the last.
    const QByteArray whole_line = line + line_end.chopped(1).toByteArray();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != whole_line) {
            why = "line " + QByteArray::number(i + 1) + " is not whole: " + lines[i];
            return -1;
        }
    }
    const int sessions = int(lines.size() - 1);
    const QByteArray total = "TOTAL: " + format_time(sessions).toLatin1();
    if (lines.last() != total) {
        why = "the last line is not " + total + ": " + lines.last();
        return -1;
    }
    return sessions;
}

} // namespace pellomar::test
