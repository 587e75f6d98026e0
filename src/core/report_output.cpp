#include "report_output.h"

#include "atomic_save.h"
#include "log_store_error.h"

#include <QIODevice>
#include <QLocale>
#include <QStringEncoder>
#include <charconv>
#include <cstdlib>

namespace pellomar {

namespace {

constexpr QByteArrayView CRLF = "\r\n";
// Rows are handed on in pieces of about this size: few calls, and a buffer that stays small.
constexpr qsizetype PIECE_BYTES = qsizetype(64) * 1024;
// The session export's rows, many times a report's, in larger pieces: a fifth fewer writes'
// time at 1M rows (188 ms to 154 ms on the session_export target).
constexpr qsizetype SESSION_PIECE_BYTES = qsizetype(1024) * 1024;

// English names whatever the system's language: the rest of the program speaks English.
constexpr const char* DAY_NAMES[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* MONTH_NAMES[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// A growing byte buffer whose appends are a store and an add: QByteArray's append of one byte
// goes through its general insert, which took most of the session export's time (its target,
// 1M rows formatted in memory: 790 ms with QByteArray, 222 ms with this).
class Bytes {
  public:
    void reserve(qsizetype capacity) {
        if (capacity > storage_.size())
            grow(capacity);
    }

    void append(char c) {
        if (size_ == storage_.size())
            grow(size_ + 1);
        storage_.data()[size_++] = c;
    }

    void append(const char* text, qsizetype length) {
        if (length <= 0)
            return;
        if (size_ + length > storage_.size())
            grow(size_ + length);
        std::memcpy(storage_.data() + size_, text, size_t(length));
        size_ += length;
    }

    void append(const char* text) { append(text, qsizetype(std::strlen(text))); }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    char* data() { return storage_.data(); }
    const char* constData() const { return storage_.constData(); }
    char& operator[](qsizetype at) { return storage_.data()[at]; }
    char operator[](qsizetype at) const { return storage_.constData()[at]; }
    QByteArrayView view(qsizetype from = 0) const {
        return QByteArrayView(storage_.constData() + from, size_ - from);
    }

    // Longer without its new bytes set, or shorter.
    void resize(qsizetype size) {
        reserve(size);
        size_ = size;
    }
    void truncate(qsizetype size) { size_ = std::min(size, size_); }

  private:
    // The storage's own size is the capacity: bytes past size_ are not the buffer's.
    void grow(qsizetype needed) {
        storage_.resize(std::max({needed, storage_.size() * 2, qsizetype(256)}));
    }

    QByteArray storage_;
    qsizetype size_ = 0;
};

// The rows of one output, made into one buffer and handed on whole once it holds a piece.
class Out {
  public:
    explicit Out(const ByteSink& sink, qsizetype piece_bytes = PIECE_BYTES)
        : sink_(sink), piece_bytes_(piece_bytes) {
        // Room for a piece and the row that fills it, made once: the buffer never doubles.
        bytes.reserve(piece_bytes + qsizetype(16) * 1024);
    }

    void row_done() {
        if (bytes.size() >= piece_bytes_)
            flush();
    }

    void flush() {
        if (bytes.isEmpty())
            return;
        sink_(bytes.view());
        bytes.resize(0); // keeps its capacity
    }

    Bytes bytes;

  private:
    const ByteSink& sink_;
    qsizetype piece_bytes_;
};

QByteArray collected(const std::function<void(const ByteSink&)>& write) {
    QByteArray all;
    write([&all](QByteArrayView piece) { all.append(piece); });
    return all;
}

int digits_of(quint64 value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

quint64 magnitude_of(qint64 value) {
    return value < 0 ? 0 - quint64(value) : quint64(value);
}

void put_unsigned(Bytes& out, quint64 value, int min_digits = 1) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (qsizetype pad = min_digits - (end - digits); pad > 0; --pad)
        out.append('0');
    out.append(digits, end - digits);
}

void put_int(Bytes& out, qint64 value) {
    if (value < 0)
        out.append('-');
    put_unsigned(out, magnitude_of(value));
}

int int_width(qint64 value) {
    return (value < 0 ? 1 : 0) + digits_of(magnitude_of(value));
}

// Two digits from a table, for the row made with one bounds check below.
void put_two_digits(char* at, unsigned value) {
    static constexpr char DIGITS[] =
        "00010203040506070809101112131415161718192021222324252627282930"
        "31323334353637383940414243444546474849505152535455565758596061"
        "62636465666768697071727374757677787980818283848586878889909192"
        "93949596979899";
    at[0] = DIGITS[2 * size_t(value)];
    at[1] = DIGITS[2 * size_t(value) + 1];
}

void put_clock(Bytes& out, qint64 seconds) {
    const quint64 magnitude = magnitude_of(seconds);
    if (seconds < 0)
        out.append('-');
    put_unsigned(out, magnitude / 3600, 2);
    out.append(':');
    put_unsigned(out, magnitude % 3600 / 60, 2);
    out.append(':');
    put_unsigned(out, magnitude % 60, 2);
}

int clock_width(qint64 seconds) {
    return (seconds < 0 ? 1 : 0) + std::max(2, digits_of(magnitude_of(seconds) / 3600)) + 6;
}

// Hundredths of an hour, rounded half away from zero, in whole numbers: no binary fraction
// between the seconds and the text.
quint64 hundredths_of(qint64 seconds) {
    const quint64 magnitude = magnitude_of(seconds);
    return magnitude / 36 + (magnitude % 36 >= 18 ? 1 : 0);
}

void put_hours(Bytes& out, qint64 seconds, char point = '.') {
    const quint64 hundredths = hundredths_of(seconds);
    if (seconds < 0 && hundredths > 0)
        out.append('-');
    put_unsigned(out, hundredths / 100);
    out.append(point);
    put_unsigned(out, hundredths % 100, 2);
}

int hours_width(qint64 seconds) {
    const quint64 hundredths = hundredths_of(seconds);
    return (seconds < 0 && hundredths > 0 ? 1 : 0) + digits_of(hundredths / 100) + 3;
}

void put_share(Bytes& out, qint64 part, qint64 whole) {
    if (whole <= 0)
        return;
    // Only first-level rows have a share: few enough for the library's own rounding.
    out.append(QByteArray::number(100.0 * double(part) / double(whole), 'f', 1));
    out.append('%');
}

void put_utf8(Bytes& out, QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype at = out.size();
    out.resize(at + encoder.requiredSpace(text.size()));
    char* const end = encoder.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

// A stamp's text as the file holds it, decoded as every text shown is (invalid bytes replaced).
void put_file_text(Bytes& out, QByteArrayView text) {
    for (const char c : text)
        if (uchar(c) >= 0x80) {
            out.append(QString::fromUtf8(text).toUtf8());
            return;
        }
    out.append(text);
}

// Code points, as a console draws most of them one column wide.
qsizetype width_of(QStringView text) {
    qsizetype width = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++width;
    return width;
}

qsizetype width_of(QByteArrayView utf8) {
    qsizetype width = 0;
    for (const char c : utf8)
        if ((uchar(c) & 0xC0) != 0x80)
            ++width;
    return width;
}

bool is_control(uint code) {
    return code < 0x20 || code == 0x7F;
}

void blank_controls(Bytes& out, qsizetype from) {
    for (qsizetype i = from; i < out.size(); ++i)
        if (is_control(uchar(out[i])))
            out[i] = ' ';
}

void put_day_digits(Bytes& out, int day, int month, int year) {
    put_unsigned(out, quint64(day), 2);
    out.append('-');
    put_unsigned(out, quint64(month), 2);
    out.append('-');
    put_unsigned(out, quint64(std::abs(year) % 100), 2);
}

void put_log_day(Bytes& out, QDate date) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    put_day_digits(out, day, month, year);
}

void put_iso_day(Bytes& out, QDate date) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    put_unsigned(out, quint64(year), 4);
    out.append('-');
    put_unsigned(out, quint64(month), 2);
    out.append('-');
    put_unsigned(out, quint64(day), 2);
}

void put_week_number(Bytes& out, QDate first) {
    put_unsigned(out, quint64(first.weekNumber()), 2);
}

// A group named by text: a log's name, or a note ("(no note)" for the sessions without one).
QString group_name_text(ReportGroup group, const ReportKey& key) {
    if (group == ReportGroup::log)
        return key.log;
    return key.note.isEmpty() ? NO_NOTE : key.note;
}

void put_label(Bytes& out, ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    if (group == ReportGroup::log || group == ReportGroup::note) {
        put_utf8(out, group_name_text(group, key));
        return;
    }
    if (!key.date.isValid()) {
        out.append("(undated)");
        return;
    }
    switch (group) {
    case ReportGroup::day:
        put_log_day(out, key.date);
        out.append(' ');
        out.append(DAY_NAMES[key.date.dayOfWeek() - 1]);
        return;
    case ReportGroup::week:
        put_log_day(out, key.date);
        out.append(" \u2013 ");
        put_log_day(out, key.date.addDays(6));
        if (first_day == Qt::Monday) {
            out.append(" \u00B7 W");
            put_week_number(out, key.date);
        }
        return;
    case ReportGroup::month:
        out.append(MONTH_NAMES[key.date.month() - 1]);
        out.append(' ');
        put_int(out, key.date.year());
        return;
    case ReportGroup::log:
    case ReportGroup::note:
        break;
    }
}

qsizetype label_width(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    if (group == ReportGroup::log || group == ReportGroup::note)
        return width_of(group_name_text(group, key));
    if (!key.date.isValid())
        return 9;
    switch (group) {
    case ReportGroup::day:
        return 12;
    case ReportGroup::week:
        return first_day == Qt::Monday ? 25 : 19;
    case ReportGroup::month:
        return qsizetype(std::strlen(MONTH_NAMES[key.date.month() - 1])) + 1 +
               int_width(key.date.year());
    case ReportGroup::log:
    case ReportGroup::note:
        break;
    }
    return 0;
}

void put_value(Bytes& out, ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    if (group == ReportGroup::log || group == ReportGroup::note) {
        put_utf8(out, group_name_text(group, key));
        return;
    }
    if (!key.date.isValid()) {
        out.append("(undated)");
        return;
    }
    switch (group) {
    case ReportGroup::day:
        put_iso_day(out, key.date);
        return;
    case ReportGroup::week:
        put_iso_day(out, key.date);
        out.append(" to ");
        put_iso_day(out, key.date.addDays(6));
        if (first_day == Qt::Monday) {
            out.append(" (W");
            put_week_number(out, key.date);
            out.append(')');
        }
        return;
    case ReportGroup::month: {
        int year = 0;
        int month = 0;
        key.date.getDate(&year, &month, nullptr);
        put_unsigned(out, quint64(year), 4);
        out.append('-');
        put_unsigned(out, quint64(month), 2);
        return;
    }
    case ReportGroup::log:
    case ReportGroup::note:
        break;
    }
}

char separator_of(CsvForm form) {
    return form == CsvForm::decimal_comma ? ';' : ',';
}

char decimal_point_of(CsvForm form) {
    return form == CsvForm::decimal_comma ? ',' : '.';
}

bool starts_formula(QChar first) {
    // Tab and CR start formulas in some spreadsheet programs too.
    static const QString STARTS = QStringLiteral("=+-@\t\r");
    return STARTS.contains(first);
}

// The field made from out[from...] quoted where it must be, in place.
void quote_field_from(Bytes& out, qsizetype from, CsvForm form) {
    const char separator = separator_of(form);
    bool quote = false;
    for (qsizetype i = from; i < out.size() && !quote; ++i) {
        const char c = out[i];
        quote = c == separator || c == '"' || c == '\n' || c == '\r';
    }
    if (!quote)
        return;
    QByteArray field = out.view(from).toByteArray();
    field.replace('"', QByteArrayLiteral("\"\""));
    out.truncate(from);
    out.append('"');
    out.append(field);
    out.append('"');
}

// A name a user typed: the one field a spreadsheet must never run.
void put_guarded_field(Bytes& out, QStringView text, CsvForm form) {
    const qsizetype from = out.size();
    if (!text.isEmpty() && starts_formula(text.front()))
        out.append('\'');
    put_utf8(out, text);
    quote_field_from(out, from, form);
}

void put_csv_value(Bytes& out, ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day,
                   CsvForm form) {
    if (group == ReportGroup::log || group == ReportGroup::note) {
        put_guarded_field(out, group_name_text(group, key), form);
        return;
    }
    const qsizetype from = out.size();
    put_value(out, group, key, first_day);
    quote_field_from(out, from, form);
}

void put_csv_figures(Bytes& out, const ReportFigures& figures, CsvForm form) {
    const char separator = separator_of(form);
    out.append(separator);
    put_int(out, figures.sessions);
    out.append(separator);
    put_int(out, figures.seconds);
    out.append(separator);
    put_clock(out, figures.seconds);
    out.append(separator);
    put_hours(out, figures.seconds, decimal_point_of(form));
    out.append(CRLF);
}

void put_csv_header(Bytes& out, const QStringList& headings, CsvForm form) {
    out.append(CSV_BOM);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (i > 0)
            out.append(separator_of(form));
        out.append(headings[i].toLatin1());
    }
    out.append(CRLF);
}

QString from_bytes(const std::function<void(Bytes&)>& put) {
    Bytes bytes;
    put(bytes);
    return QString::fromUtf8(bytes.view());
}

} // namespace

QString clock_hours_text(qint64 seconds) {
    return from_bytes([&](Bytes& out) { put_clock(out, seconds); });
}

QString decimal_hours_text(qint64 seconds) {
    return from_bytes([&](Bytes& out) { put_hours(out, seconds); });
}

QString share_text(qint64 part, qint64 whole) {
    return from_bytes([&](Bytes& out) { put_share(out, part, whole); });
}

QString log_day_text(QDate day) {
    return from_bytes([&](Bytes& out) { put_log_day(out, day); });
}

QString group_heading(ReportGroup group) {
    switch (group) {
    case ReportGroup::log:
        return QStringLiteral("Log");
    case ReportGroup::day:
        return QStringLiteral("Day");
    case ReportGroup::week:
        return QStringLiteral("Week");
    case ReportGroup::month:
        return QStringLiteral("Month");
    case ReportGroup::note:
        return QStringLiteral("Note");
    }
    return {};
}

QString group_label(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    if (group == ReportGroup::log || group == ReportGroup::note)
        return group_name_text(group, key);
    return from_bytes([&](Bytes& out) { put_label(out, group, key, first_day); });
}

QString group_value(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    if (group == ReportGroup::log || group == ReportGroup::note)
        return group_name_text(group, key);
    return from_bytes([&](Bytes& out) { put_value(out, group, key, first_day); });
}

QString undated_note(qint64 left_out) {
    if (left_out <= 0)
        return {};
    if (left_out == 1)
        return QStringLiteral("1 session without a readable start is not in this period");
    return QStringLiteral("%1 sessions without a readable start are not in this period")
        .arg(left_out);
}

CsvForm csv_form_of(const QLocale& locale) {
    return locale.decimalPoint() == QStringLiteral(",") ? CsvForm::decimal_comma : CsvForm::plain;
}

QByteArray csv_field(const QString& text, CsvForm form) {
    Bytes out;
    put_utf8(out, text);
    quote_field_from(out, 0, form);
    return out.view().toByteArray();
}

QString formula_guarded(const QString& text) {
    if (!text.isEmpty() && starts_formula(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QString one_line(QString text) {
    for (QChar& c : text)
        if (is_control(c.unicode()))
            c = QLatin1Char(' ');
    return text;
}

void write_report_csv(const Report& report, const ByteSink& sink, CsvForm form) {
    Out out(sink);
    QStringList headings;
    for (const ReportGroup group : report.groups)
        headings << group_heading(group);
    headings << QStringLiteral("Sessions") << QStringLiteral("Seconds") << QStringLiteral("Time")
             << QStringLiteral("Hours");
    put_csv_header(out.bytes, headings, form);
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    const bool nested = report.groups.size() > 1;
    const char separator = separator_of(form);
    for (const ReportRow& row : report.rows) {
        if (!nested) {
            put_csv_value(out.bytes, report.groups[0], row.key, first_day, form);
            put_csv_figures(out.bytes, row.figures, form);
            out.row_done();
            continue;
        }
        for (const ReportRow& child : children_of(report, row)) {
            put_csv_value(out.bytes, report.groups[0], row.key, first_day, form);
            out.bytes.append(separator);
            put_csv_value(out.bytes, report.groups[1], child.key, first_day, form);
            put_csv_figures(out.bytes, child.figures, form);
            out.row_done();
        }
    }
    out.bytes.append("TOTAL");
    if (nested)
        out.bytes.append(separator);
    put_csv_figures(out.bytes, report.total, form);
    for (const QString& log : report.unreadable_logs) {
        out.bytes.append("NOT READ");
        out.bytes.append(separator);
        put_guarded_field(out.bytes, log, form);
        out.bytes.append(CRLF);
    }
    out.flush();
}

QByteArray report_csv(const Report& report, CsvForm form) {
    return collected([&](const ByteSink& sink) { write_report_csv(report, sink, form); });
}

QByteArray session_csv_header(CsvForm form) {
    Bytes out;
    put_csv_header(out,
                   {QStringLiteral("Log"), QStringLiteral("Start"), QStringLiteral("Stop"),
                    QStringLiteral("Seconds"), QStringLiteral("Time"), QStringLiteral("Recovered"),
                    QStringLiteral("Note")},
                   form);
    return out.view().toByteArray();
}

namespace {

// "dd-mm-yy HH:MM:SS" with two digits each: the form the program writes.
bool in_program_form(QByteArrayView text) {
    return text.size() == 17 && text[2] == '-' && text[5] == '-' && text[8] == ' ' &&
           text[11] == ':' && text[14] == ':';
}

// A stamp that read in the program's form as ISO 8601: its own digits rearranged.
constexpr qsizetype ISO_STAMP = 19;
void put_iso_digits(char* at, const char* t) {
    const char iso[ISO_STAMP] = {'2', '0',  t[6],  t[7], '-',   t[3],  t[4], '-',   t[0], t[1],
                                 'T', t[9], t[10], ':',  t[12], t[13], ':',  t[15], t[16]};
    std::memcpy(at, iso, ISO_STAMP);
}

void put_stamp_field(Bytes& out, const std::optional<Stamp>& stamp, QByteArrayView text,
                     CsvForm form) {
    if (stamp && in_program_form(text)) {
        const qsizetype at = out.size();
        out.resize(at + ISO_STAMP);
        put_iso_digits(out.data() + at, text.data());
        return;
    }
    if (stamp) {
        put_iso_day(out, stamp->date);
        out.append('T');
        put_unsigned(out, quint64(stamp->time.hour()), 2);
        out.append(':');
        put_unsigned(out, quint64(stamp->time.minute()), 2);
        out.append(':');
        put_unsigned(out, quint64(stamp->time.second()), 2);
        return;
    }
    // Hand-written text: guarded as a name is.
    const qsizetype from = out.size();
    if (!text.isEmpty() && starts_formula(QLatin1Char(text.front())))
        out.append('\'');
    put_file_text(out, text);
    quote_field_from(out, from, form);
}

// The session export's log field, made once for all the rows of a log.
struct LogField {
    QString log;
    Bytes field;
    bool made = false;
};

void put_session_row(Bytes& out, const ReportSession& session, CsvForm form, LogField& memo) {
    const char separator = separator_of(form);
    if (!memo.made || memo.log != session.log) {
        memo.log = session.log;
        memo.field.resize(0);
        put_guarded_field(memo.field, session.log, form);
        memo.made = true;
    }
    // The row of a line the program wrote, made with one bounds check: the writing half of
    // the session export's fast path for the program's own lines (the reading half is
    // read_sessions_plain). On its target, 1M rows: 195 ms without this half, 160 ms with it
    // (1.2x alone; the whole path 2.8x).
    if (session.start && session.stop && in_program_form(session.start_text) &&
        in_program_form(session.stop_text) && session.seconds >= 0 && session.seconds < 360000 &&
        session.note.isEmpty()) {
        const qsizetype at = out.size();
        out.resize(at + memo.field.size() + 2 * ISO_STAMP + 20 + 8 + 13);
        char* p = out.data() + at;
        if (!memo.field.isEmpty())
            std::memcpy(p, memo.field.constData(), size_t(memo.field.size()));
        p += memo.field.size();
        *p++ = separator;
        put_iso_digits(p, session.start_text.data());
        p += ISO_STAMP;
        *p++ = separator;
        put_iso_digits(p, session.stop_text.data());
        p += ISO_STAMP;
        *p++ = separator;
        p = std::to_chars(p, p + 20, session.seconds).ptr;
        *p++ = separator;
        const auto seconds = unsigned(session.seconds);
        put_two_digits(p, seconds / 3600);
        p[2] = ':';
        put_two_digits(p + 3, seconds % 3600 / 60);
        p[5] = ':';
        put_two_digits(p + 6, seconds % 60);
        p += 8;
        *p++ = separator;
        if (session.recovered) {
            *p++ = 'y';
            *p++ = 'e';
            *p++ = 's';
        }
        *p++ = separator;
        *p++ = '\r';
        *p++ = '\n';
        out.truncate(p - out.constData());
        return;
    }
    out.append(memo.field.view());
    out.append(separator);
    put_stamp_field(out, session.start, session.start_text, form);
    out.append(separator);
    put_stamp_field(out, session.stop, session.stop_text, form);
    out.append(separator);
    put_int(out, session.seconds);
    out.append(separator);
    put_clock(out, session.seconds);
    out.append(separator);
    if (session.recovered)
        out.append("yes");
    out.append(separator);
    // The user's own words: guarded as a name is, against a spreadsheet's formulas.
    if (!session.note.isEmpty())
        put_guarded_field(out, QString::fromUtf8(session.note), form);
    out.append(CRLF);
}

} // namespace

QByteArray session_csv_row(const ReportSession& session, CsvForm form) {
    Bytes out;
    LogField memo;
    put_session_row(out, session, form, memo);
    return out.view().toByteArray();
}

void write_session_csv(const ReportRequest& request, const ByteSink& sink, CsvForm form) {
    Out out(sink, SESSION_PIECE_BYTES);
    out.bytes.append(QByteArrayView(session_csv_header(form)));
    LogField memo;
    for_each_report_session(request, [&](const ReportSession& session) {
        put_session_row(out.bytes, session, form, memo);
        out.row_done();
    });
    out.flush();
}

void save_session_csv(const ReportRequest& request, const QString& path, CsvForm form) {
    save_file_atomically_with(path, [&](QIODevice& device) {
        // A failed write ends the reading too: the rest of the logs would be read for nothing.
        write_session_csv(
            request,
            [&device](QByteArrayView bytes) {
                if (device.write(bytes.data(), bytes.size()) != bytes.size())
                    throw LogStoreError(device.errorString());
            },
            form);
    });
}

namespace {

// JSON as QJsonDocument's indented form lays it out, keys in their sorted order, made as the
// rows are read.
class JsonOut {
  public:
    explicit JsonOut(const ByteSink& sink) : out_(sink) {}

    Bytes& bytes() { return out_.bytes; }

    void indent(int level) {
        for (int i = 0; i < level; ++i)
            out_.bytes.append("    ");
    }

    void key(int level, const char* name) {
        indent(level);
        out_.bytes.append('"');
        out_.bytes.append(name);
        out_.bytes.append("\": ");
    }

    // Escaped as QJsonDocument escapes: quote, backslash and control characters.
    void string_from(qsizetype from) {
        Bytes& out = out_.bytes;
        bool plain = true;
        for (qsizetype i = from; i < out.size() && plain; ++i)
            plain = !(uchar(out[i]) < 0x20 || out[i] == '"' || out[i] == '\\');
        if (!plain) {
            const QByteArray text = out.view(from).toByteArray();
            out.truncate(from);
            for (const char c : text) {
                const uchar u = uchar(c);
                if (u >= 0x20 && c != '"' && c != '\\') {
                    out.append(c);
                    continue;
                }
                out.append('\\');
                switch (u) {
                case '"':
                    out.append('"');
                    break;
                case '\\':
                    out.append('\\');
                    break;
                case 0x8:
                    out.append('b');
                    break;
                case 0xC:
                    out.append('f');
                    break;
                case 0xA:
                    out.append('n');
                    break;
                case 0xD:
                    out.append('r');
                    break;
                case 0x9:
                    out.append('t');
                    break;
                default:
                    out.append("u00");
                    out.append("0123456789abcdef"[u >> 4]);
                    out.append("0123456789abcdef"[u & 0xF]);
                }
            }
        }
    }

    void string(QStringView text) {
        out_.bytes.append('"');
        const qsizetype from = out_.bytes.size();
        put_utf8(out_.bytes, text);
        string_from(from);
        out_.bytes.append('"');
    }

    // Numbers go through a double, as QJsonValue holds them.
    void number(qint64 value) {
        const double held = double(value);
        if (held >= -9.2e18 && held <= 9.2e18)
            put_int(out_.bytes, qint64(held));
        else
            out_.bytes.append(QByteArray::number(held, 'g', QLocale::FloatingPointShortest));
    }

    void line_end(bool last) { out_.bytes.append(last ? "\n" : ",\n"); }

    void row_done() { out_.row_done(); }
    void flush() { out_.flush(); }

  private:
    Out out_;
};

QByteArray group_name(ReportGroup group) {
    return group_heading(group).toLower().toLatin1();
}

// A row's keys in sorted order: "children", then the group's name among the figures' names.
void json_row(JsonOut& json, int level, const Report& report, const ReportRow& row,
              size_t group_level) {
    const ReportGroup group = report.groups[group_level];
    const QByteArray name = group_name(group);
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    Bytes& out = json.bytes();
    json.indent(level);
    out.append("{\n");
    if (group_level == 0 && report.groups.size() > 1) {
        json.key(level + 1, "children");
        out.append("[\n");
        const auto children = children_of(report, row);
        for (size_t i = 0; i < children.size(); ++i) {
            json_row(json, level + 2, report, children[i], 1);
            json.line_end(i + 1 == children.size());
            json.row_done();
        }
        json.indent(level + 1);
        out.append("],\n");
    }
    const auto group_field = [&] {
        json.key(level + 1, name.constData());
        out.append('"');
        const qsizetype from = out.size();
        put_value(out, group, row.key, first_day);
        json.string_from(from);
        out.append("\",\n");
    };
    if (name < "hours")
        group_field();
    json.key(level + 1, "hours");
    out.append('"');
    put_hours(out, row.figures.seconds);
    out.append("\",\n");
    if (name > "hours" && name < "seconds")
        group_field();
    json.key(level + 1, "seconds");
    json.number(row.figures.seconds);
    out.append(",\n");
    json.key(level + 1, "sessions");
    json.number(row.figures.sessions);
    out.append(",\n");
    json.key(level + 1, "time");
    out.append('"');
    put_clock(out, row.figures.seconds);
    out.append('"');
    if (name > "time") {
        out.append(",\n");
        json.key(level + 1, name.constData());
        out.append('"');
        const qsizetype from = out.size();
        put_value(out, group, row.key, first_day);
        json.string_from(from);
        out.append('"');
    }
    out.append('\n');
    json.indent(level);
    out.append('}');
}

void json_figures(JsonOut& json, int level, const ReportFigures& figures) {
    Bytes& out = json.bytes();
    out.append("{\n");
    json.key(level + 1, "hours");
    out.append('"');
    put_hours(out, figures.seconds);
    out.append("\",\n");
    json.key(level + 1, "seconds");
    json.number(figures.seconds);
    out.append(",\n");
    json.key(level + 1, "sessions");
    json.number(figures.sessions);
    out.append(",\n");
    json.key(level + 1, "time");
    out.append('"');
    put_clock(out, figures.seconds);
    out.append("\"\n");
    json.indent(level);
    out.append('}');
}

} // namespace

void write_report_json(const Report& report, const ByteSink& sink) {
    JsonOut json(sink);
    Bytes& out = json.bytes();
    out.append("{\n");
    json.key(1, "group_by");
    out.append("[\n");
    for (size_t i = 0; i < report.groups.size(); ++i) {
        json.indent(2);
        out.append('"');
        out.append(group_name(report.groups[i]));
        out.append('"');
        json.line_end(i + 1 == report.groups.size());
    }
    json.indent(1);
    out.append("],\n");
    json.key(1, "period");
    out.append("{\n");
    if (report.span) {
        const auto day = [&](const char* name, QDate date, bool last) {
            json.key(2, name);
            if (date.isValid()) {
                out.append('"');
                put_iso_day(out, date);
                out.append('"');
            } else {
                out.append("null");
            }
            json.line_end(last);
        };
        day("from", report.span->from, false);
        day("to", report.span->to, true);
    } else {
        json.key(2, "all_time");
        out.append("true\n");
    }
    json.indent(1);
    out.append("},\n");
    json.key(1, "rows");
    out.append("[\n");
    for (size_t i = 0; i < report.rows.size(); ++i) {
        json_row(json, 2, report, report.rows[i], 0);
        json.line_end(i + 1 == report.rows.size());
        json.row_done();
    }
    json.indent(1);
    out.append("],\n");
    json.key(1, "total");
    json_figures(json, 1, report.total);
    out.append(",\n");
    json.key(1, "undated_left_out");
    json.number(report.undated_left_out);
    out.append(",\n");
    json.key(1, "unreadable");
    out.append("[\n");
    for (qsizetype i = 0; i < report.unreadable.size(); ++i) {
        json.indent(2);
        json.string(report.unreadable[i]);
        json.line_end(i + 1 == report.unreadable.size());
    }
    json.indent(1);
    out.append("]\n}\n");
    json.flush();
}

QByteArray report_json(const Report& report) {
    return collected([&](const ByteSink& sink) { write_report_json(report, sink); });
}

namespace {

// The TOTAL row's label, naming the logs it lacks.
QByteArray total_label(const Report& report) {
    QByteArray label = TOTAL_LABEL.toLatin1();
    if (!report.unreadable_logs.isEmpty())
        label += " (without " +
                 one_line(report.unreadable_logs.join(QStringLiteral(", "))).toUtf8() +
                 ": not readable)";
    return label;
}

struct TableWidths {
    qsizetype label = 0;
    qsizetype sessions = 8; // "Sessions"
    qsizetype time = 4;     // "Time"
    qsizetype hours = 5;    // "Hours"
    qsizetype share = 5;    // "Share"

    void add(const ReportFigures& figures) {
        sessions = std::max<qsizetype>(sessions, int_width(figures.sessions));
        time = std::max<qsizetype>(time, clock_width(figures.seconds));
        hours = std::max<qsizetype>(hours, hours_width(figures.seconds));
    }
};

void put_blanks(Bytes& out, qsizetype count) {
    for (; count > 0; --count)
        out.append(' ');
}

// One line: the label padded on the right, each number on the left, blanks at the end cut.
class TableLine {
  public:
    TableLine(Bytes& out, const TableWidths& widths) : out_(out), widths_(widths) {
        start_ = out.size();
    }

    void label_done() { put_blanks(out_, widths_.label - width_of(out_.view(start_))); }

    template <class Put> void column(qsizetype width, qsizetype own, Put&& put) {
        out_.append("  ");
        put_blanks(out_, width - own);
        put();
    }

    void end() {
        qsizetype size = out_.size();
        while (size > start_ && out_[size - 1] == ' ')
            --size;
        out_.truncate(size);
        out_.append('\n');
    }

  private:
    Bytes& out_;
    const TableWidths& widths_;
    qsizetype start_ = 0;
};

void put_table_figures(Bytes& out, TableLine& line, const TableWidths& widths,
                       const ReportFigures& figures) {
    line.column(widths.sessions, int_width(figures.sessions),
                [&] { put_int(out, figures.sessions); });
    line.column(widths.time, clock_width(figures.seconds),
                [&] { put_clock(out, figures.seconds); });
    line.column(widths.hours, hours_width(figures.seconds),
                [&] { put_hours(out, figures.seconds); });
}

} // namespace

void write_report_text_table(const Report& report, const ByteSink& sink) {
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    const bool nested = report.groups.size() > 1;
    QStringList headings;
    for (const ReportGroup group : report.groups)
        headings << group_heading(group);
    const QByteArray heading = headings.join(QStringLiteral(" / ")).toLatin1();
    const QByteArray total = total_label(report);

    // The widths before the first row: from the numbers and the names, nothing formatted but
    // the shares of the first level.
    TableWidths widths;
    widths.label = std::max(qsizetype(heading.size()), width_of(QByteArrayView(total)));
    Bytes share;
    for (const ReportRow& row : report.rows) {
        widths.label = std::max(widths.label, label_width(report.groups[0], row.key, first_day));
        widths.add(row.figures);
        share.resize(0);
        put_share(share, row.figures.seconds, report.total.seconds);
        widths.share = std::max(widths.share, qsizetype(share.size()));
        if (nested)
            for (const ReportRow& child : children_of(report, row)) {
                widths.label =
                    std::max(widths.label, 2 + label_width(report.groups[1], child.key, first_day));
                widths.add(child.figures);
            }
    }
    widths.add(report.total);

    Out out(sink);
    Bytes& bytes = out.bytes;
    {
        TableLine line(bytes, widths);
        bytes.append(heading);
        line.label_done();
        const auto word = [&](qsizetype width, const char* text) {
            line.column(width, qsizetype(std::strlen(text)), [&] { bytes.append(text); });
        };
        word(widths.sessions, "Sessions");
        word(widths.time, "Time");
        word(widths.hours, "Hours");
        word(widths.share, "Share");
        line.end();
    }
    const auto put_row = [&](const ReportRow& row, size_t level, bool with_share) {
        TableLine line(bytes, widths);
        if (level > 0)
            bytes.append("  ");
        const qsizetype from = bytes.size();
        put_label(bytes, report.groups[level], row.key, first_day);
        blank_controls(bytes, from);
        line.label_done();
        put_table_figures(bytes, line, widths, row.figures);
        share.resize(0);
        if (with_share)
            put_share(share, row.figures.seconds, report.total.seconds);
        line.column(widths.share, share.size(), [&] { bytes.append(share.view()); });
        line.end();
        out.row_done();
    };
    for (const ReportRow& row : report.rows) {
        put_row(row, 0, true);
        if (nested)
            for (const ReportRow& child : children_of(report, row))
                put_row(child, 1, false);
    }
    TableLine line(bytes, widths);
    bytes.append(total);
    line.label_done();
    put_table_figures(bytes, line, widths, report.total);
    line.end();
    out.flush();
}

QByteArray report_text_table(const Report& report) {
    return collected([&](const ByteSink& sink) { write_report_text_table(report, sink); });
}

QString table_as_tsv(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row)
            cells << one_line(cell);
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

QString table_as_html(const QList<QStringList>& rows) {
    QString out = QStringLiteral("<table>\n");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString cell = i == 0 ? QStringLiteral("th") : QStringLiteral("td");
        out += QStringLiteral("<tr>");
        // arg with two strings fills the places in one pass, so a "%1" inside a cell is kept as
        // text.
        for (const QString& text : rows[i])
            out += QStringLiteral("<%1>%2</%1>").arg(cell, text.toHtmlEscaped());
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</table>\n");
}

} // namespace pellomar
