/*
 * Takes a log line apart at its "|" bytes and its "TIME:" marker, and reads time stamps and notes
 * from text. The line readers work on views into the caller's bytes and copy nothing, so those
 * bytes must outlive the results. A line without "TIME:" is no session to any of them that asks
 * for it, while one with a malformed duration still is. The fields after the duration go through
 * one shared walk, so that reading a note and cutting it off agree on where it begins.
 */
#include "session_line.h"

#include "byte_text.h"
#include "duration_text.h"

namespace pellomar {

namespace {

using log_bytes::find_byte;
using log_bytes::find_marker;
using log_bytes::trimmed;

// Compared with a whole trimmed field, byte for byte, whereas "Note:" need only begin one.
constexpr QByteArrayView RECOVERED = "Recovered session";
constexpr QByteArrayView NOTE = "Note:";

// The end of the third field: the "|" after it, or the line's end; nullptr when the line has
// no two "|".
const char* duration_field_end(const char* begin, const char* end) {
    const char* const bar1 = find_byte(begin, end, '|');
    const char* const bar2 = bar1 ? find_byte(bar1 + 1, end, '|') : nullptr;
    if (!bar2)
        return nullptr;
    const char* const bar3 = find_byte(bar2 + 1, end, '|');
    return bar3 ? bar3 : end;
}

// Visits the fields after the duration, each trimmed, until visit returns false; then returns
// where the field that stopped it begins (its "|"), or end.
template <typename Visit>
const char* visit_tail_fields(const char* p, const char* end, Visit visit) {
    // p must stand on a "|" or at end, since each field is read from p + 1.
    while (p < end) {
        const char* next = find_byte(p + 1, end, '|');
        if (!next)
            next = end;
        const QByteArrayView field = trimmed(QByteArrayView(p + 1, next));
        if (field.startsWith(NOTE)) {
            // The note takes the rest of the line, later "|" included, so the walk ends here. A
            // non-null second argument is how a visitor tells the note from the other fields.
            visit(field, QByteArrayView(p + 1, end));
            return p;
        }
        visit(field, QByteArrayView());
        p = next;
    }
    return end;
}

// The note of the fields from third_end on.
QByteArrayView note_after(const char* third_end, const char* end) {
    QByteArrayView note;
    visit_tail_fields(third_end, end, [&](QByteArrayView, QByteArrayView rest) {
        // Trimming rest removes the same leading blanks as trimming the field did, so it still
        // begins with "Note:" and the slice stays in range.
        if (!rest.isNull())
            note = trimmed(trimmed(rest).sliced(NOTE.size()));
    });
    return note;
}

} // namespace

std::optional<SessionSeconds> read_session_seconds(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* const marker = find_marker(begin, end, "TIME:");
    if (!marker)
        return std::nullopt;
    // No "TIME: " can start before the first "TIME:".
    return SessionSeconds{log_bytes::line_duration(marker, end, "TIME: "),
                          log_bytes::field_duration(marker + 5, end)};
}

std::optional<SessionLine> read_session_line(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const std::optional<SessionSeconds> seconds = read_session_seconds(line);
    if (!seconds)
        return std::nullopt;
    SessionLine session;
    session.own_seconds = seconds->own_seconds;
    session.all_seconds = seconds->all_seconds;
    const char* const bar1 = find_byte(begin, end, '|');
    const char* const bar2 = bar1 ? find_byte(bar1 + 1, end, '|') : nullptr;
    // Too few fields for a table row, but the seconds already read are kept and the line still
    // counts as a session.
    if (!bar2)
        return session;
    session.has_fields = true;
    session.start = trimmed(QByteArrayView(begin, bar1));
    session.stop = trimmed(QByteArrayView(bar1 + 1, bar2));
    const char* third_end = find_byte(bar2 + 1, end, '|');
    if (!third_end)
        third_end = end;
    // The table reads up to a second "TIME:" within the third field.
    if (const char* marker = find_marker(bar2 + 1, third_end, "TIME:")) {
        // In "TIME: 1:00:00 TIME: 2:00:00" only "1:00:00" is parsed.
        const char* field_end = find_marker(marker + 5, third_end, "TIME:");
        if (!field_end)
            field_end = third_end;
        session.table_seconds = parse_time(trimmed(QByteArrayView(marker + 5, field_end)));
    }
    // A "|" in the note belongs to the note: "Recovered session" there marks nothing.
    visit_tail_fields(third_end, end, [&](QByteArrayView field, QByteArrayView rest) {
        if (!rest.isNull())
            session.note = trimmed(trimmed(rest).sliced(NOTE.size()));
        else if (field == RECOVERED)
            session.recovered = true;
    });
    return session;
}

QByteArrayView session_line_tail(QByteArrayView line) {
    if (line.isEmpty())
        return {};
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* tail = duration_field_end(begin, end);
    // Without a third "|" the duration runs to the line's end, and nothing follows it to keep.
    if (!tail || tail == end)
        return {};
    // The blanks before the "|" go with the tail: the duration is written without them.
    while (tail > begin && log_bytes::is_blank(tail[-1]) && tail[-1] != '|')
        --tail;
    return QByteArrayView(tail, end);
}

QByteArrayView without_note(QByteArrayView tail) {
    if (tail.isEmpty())
        return tail;
    const char* begin = tail.data();
    const char* const end = begin + tail.size();
    // The tail may open with blanks, but the walk has to start on a "|". If there is none, begin
    // reaches end and the tail comes back whole.
    while (begin < end && *begin != '|')
        ++begin;
    const char* note = visit_tail_fields(begin, end, [](QByteArrayView, QByteArrayView) {});
    if (note == end)
        return tail;
    // " | Recovered session | Note: x" becomes " | Recovered session", and " | Note: x" becomes
    // empty.
    while (note > tail.data() && log_bytes::is_blank(note[-1]))
        --note;
    return QByteArrayView(tail.data(), note);
}

QByteArrayView session_note(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    // Checked first so that a line which is no session has no note either, as in
    // read_session_line.
    if (!find_marker(begin, end, "TIME:"))
        return {};
    const char* const third_end = duration_field_end(begin, end);
    return third_end ? note_after(third_end, end) : QByteArrayView();
}

QString normalized_note(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // CR LF is one line break.
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;
        const bool breaks = u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
        line.append(breaks ? QChar(u' ') : c);
    }
    // Trimmed before counting, so that outer blanks use up none of the allowed length.
    line = line.trimmed();
    qsizetype cut = 0;
    // cut counts UTF-16 units and count counts characters: a surrogate pair moves cut by 2 but
    // count by 1, so a pair is never split at the limit. The size check keeps cut within the line
    // when a high surrogate comes last.
    for (qsizetype count = 0; cut < line.size() && count < MAX_NOTE_LENGTH; ++count)
        cut += line[cut].isHighSurrogate() && cut + 1 < line.size() ? 2 : 1;
    // The cut may fall just after a blank inside the text, hence the second trim.
    return line.first(cut).trimmed();
}

std::optional<SessionFields> read_session_fields(QByteArrayView line) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* const bar1 = find_byte(begin, end, '|');
    const char* const bar2 = bar1 ? find_byte(bar1 + 1, end, '|') : nullptr;
    if (!bar2 || !find_marker(begin, end, "TIME:"))
        return std::nullopt;
    return SessionFields{trimmed(QByteArrayView(begin, bar1)),
                         trimmed(QByteArrayView(bar1 + 1, bar2))};
}

std::optional<StampFields> read_stamp_fields(QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Takes at most two digits and leaves a third unread, so the next expect, or the final check
    // for the end, refuses it: "123-4-24" fails at the first "-".
    const auto number = [&](int min_digits, int& value) {
        int digits = 0;
        value = 0;
        while (p < end && digits < 2 && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        return digits >= min_digits;
    };
    const auto expect = [&](char c) {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    };
    const auto blanks = [&] {
        const char* const start = p;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        return p > start;
    };
    StampFields f{};
    // The parts share the cursor p and must run in this order; the first failure stops the rest.
    // "7-3-24 9:05:00" gives 7, 3, 24, 9, 5, 0. A minimum of two digits for the year makes "7-3-4
    // 9:05:00" fail.
    if (!number(1, f.day) || !expect('-') || !number(1, f.month) || !expect('-') ||
        !number(2, f.year) || !blanks() || !number(1, f.hour) || !expect(':') ||
        !number(1, f.minute) || !expect(':') || !number(1, f.second) || p != end)
        return std::nullopt;
    // Hour, minute and second need no lower bound, because no sign is ever read.
    if (f.day < 1 || f.day > 31 || f.month < 1 || f.month > 12 || f.hour > 23 || f.minute > 59 ||
        f.second > 59)
        return std::nullopt;
    return f;
}

std::optional<Stamp> read_stamp(QByteArrayView text) {
    const std::optional<StampFields> f = read_stamp_fields(text);
    if (!f)
        return std::nullopt;
    // Refuses days the range check lets through: "29-2-23" has no such date, while "29-2-24" is 29
    // February 2024.
    const QDate date(2000 + f->year, f->month, f->day);
    if (!date.isValid())
        return std::nullopt;
    return Stamp{date, QTime(f->hour, f->minute, f->second)};
}

QHash<QByteArray, int> session_line_counts(QByteArrayView text) {
    QHash<QByteArray, int> counts;
    // The mark is taken off first, so that a first line gets the same key in a version with it and
    // one without.
    text = log_bytes::without_bom(text);
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView line;
    while (cursor.next(line)) {
        line = log_bytes::trimmed(line);
        // The key is a copy, so the counts stay valid after text is gone. A new key starts at 0,
        // and a line held twice ends at 2.
        if (read_session_line(line))
            ++counts[line.toByteArray()];
    }
    return counts;
}

} // namespace pellomar
