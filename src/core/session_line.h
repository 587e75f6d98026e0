// What one line of a log says, by the one rule every reader shares: the table, the totals,
// recovery's "already in the log" check, the reports and the editing of a session. The scans'
// fast kernels (scan_kernel.inc, log_figures.h) are this rule's proven-equal fast path for the
// lines the program writes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QTime>
#include <optional>

namespace pellomar {

struct SessionLine {
    // The first and second fields, trimmed; empty unless the line has two "|".
    QByteArrayView start;
    QByteArrayView stop;
    bool has_fields = false;
    // The table's reading of the duration: the text after the third field's first "TIME:",
    // read by parse_time; none when that fails (the line is then not shown in the table).
    std::optional<qint64> table_seconds;
    // What the line adds to its log's total, as calculate_total reads it (after "TIME: ", cut
    // at "|", read strictly), and to the total of all logs (after "TIME:"); 0 when refused.
    qint64 own_seconds = 0;
    qint64 all_seconds = 0;
    // A field "Recovered session" after the duration and before the note.
    bool recovered = false;
    // The session's note (session_note), empty when it has none.
    QByteArrayView note;
};

// nullopt when the line is no session: it holds no "TIME:" (a total line, a note, a blank).
// A session line need not read: it still counts as a session.
std::optional<SessionLine> read_session_line(QByteArrayView line);

// The longest note, in characters (code points).
inline constexpr qsizetype MAX_NOTE_LENGTH = 500;

// The note a session line ends in: the text after "Note:" of the first field after the
// duration that starts with it, to the line's end ("|" included), trimmed; empty when the line
// has none. Fields before the note ("Recovered session") are not part of it.
QByteArrayView session_note(QByteArrayView line);

// Everything of a session line after its duration text, from the blanks before the "|" that
// ends the duration's field on, byte for byte: what an edit of the first three fields keeps. Empty
// when there is nothing.
QByteArrayView session_line_tail(QByteArrayView line);

// A tail (session_line_tail) without its note field and the blanks before it, which is where
// a note goes: the fields before it ("| Recovered session") kept byte for byte.
QByteArrayView without_note(QByteArrayView tail);

// A note as the program stores it: one line (line breaks and other control characters become
// blanks), trimmed, at most MAX_NOTE_LENGTH characters.
QString normalized_note(const QString& text);

// The durations of read_session_line alone, for the totals and counts: nullopt when the line
// is no session.
struct SessionSeconds {
    qint64 own_seconds = 0;
    qint64 all_seconds = 0;
};
std::optional<SessionSeconds> read_session_seconds(QByteArrayView line);

// The start and stop of read_session_line alone, for a reader that looks at the stop before
// anything else: nullopt when the line is no session or has no two "|".
struct SessionFields {
    QByteArrayView start;
    QByteArrayView stop;
};
std::optional<SessionFields> read_session_fields(QByteArrayView line);

// A time stamp's numbers as the table reads them: "d-m-yy H:M:S", each number of one or two
// digits but the year of two, one or more blanks or tabs between date and time, each number in
// its range (day 1-31, month 1-12, hour 0-23, minute and second 0-59); the calendar itself is
// not checked.
struct StampFields {
    int day, month, year, hour, minute, second;
};
std::optional<StampFields> read_stamp_fields(QByteArrayView text);

// The same as a date and a time: the year 2000 to 2099, and a real date.
struct Stamp {
    QDate date;
    QTime time;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};
std::optional<Stamp> read_stamp(QByteArrayView text);

// Each session line of a log's text, trimmed, with how often the text holds it: the form in
// which versions of a log are compared line by line.
QHash<QByteArray, int> session_line_counts(QByteArrayView text);

} // namespace pellomar
