/*
 * Turns a finished report, or single sessions, into CSV, JSON, an aligned text table, and
 * tab-separated or HTML tables. The three report writers walk report.rows, take second-level rows
 * from children_of and share the functions for durations and headings, so a change to one of those
 * shows in several outputs. Totals come from report.total; nothing is added up here. A report with
 * rows needs at least one entry in report.groups, as groups[0] gives the level of those rows.
 */
#include "report_output.h"

#include "atomic_save.h"
#include "log_store_error.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cstdlib>

namespace pellomar {

namespace {

constexpr QByteArrayView CRLF = "\r\n";

// English names whatever the system's language: the rest of the program speaks English.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString iso_day(QDate day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// ISO weeks run from Monday to Sunday, so a week starting on another day would lie in two of them
// and gets no number. first must be the week's first day: 21-12-26 with before " · W" gives " ·
// W52".
QString week_number_suffix(QDate first, Qt::DayOfWeek first_day, const QString& before) {
    return first_day == Qt::Monday
               ? before + QStringLiteral("%1").arg(first.weekNumber(), 2, 10, QLatin1Char('0'))
               : QString();
}

// The group a log column holds is a name a user typed: it is the one field a spreadsheet must
// never run.
QString csv_group_value(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    // The guard goes on before csv_field quotes the text, so the apostrophe ends up inside the
    // quotes. The other groups give texts that start with a digit or a bracket and need none.
    const QString value = group_value(group, key, first_day);
    return group == ReportGroup::log ? formula_guarded(value) : value;
}

// Takes plain texts: csv_field does the quoting here, and a field quoted by the caller would have
// its quotes doubled.
void append_row(QByteArray& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(csv_field(fields[i]));
    }
    out.append(CRLF);
}

QStringList figure_fields(const ReportFigures& figures) {
    return {QString::number(figures.sessions), QString::number(figures.seconds),
            clock_hours_text(figures.seconds), decimal_hours_text(figures.seconds)};
}

// Doubles hold whole numbers exactly up to 2^53. The readable forms are strings, so "97.70" keeps
// its last zero.
QJsonObject figures_json(const ReportFigures& figures) {
    return QJsonObject{{QStringLiteral("sessions"), double(figures.sessions)},
                       {QStringLiteral("seconds"), double(figures.seconds)},
                       {QStringLiteral("time"), clock_hours_text(figures.seconds)},
                       {QStringLiteral("hours"), decimal_hours_text(figures.seconds)}};
}

// These names are also the keys of the JSON rows, so a changed heading changes the JSON. row_json
// inserts the key after the figures, and an insert replaces an equal key: a group named "time"
// would wipe out that figure.
QString group_name(ReportGroup group) {
    return group_heading(group).toLower();
}

// Skipping the second half of a surrogate pair counts the pair once: a letter and an emoji have
// size 3 but width 2.
qsizetype width_of(const QString& text) {
    qsizetype width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text[i].isLowSurrogate())
            ++width;
    return width;
}

QString padded(const QString& text, qsizetype width, bool right) {
    const QString blanks(std::max<qsizetype>(0, width - width_of(text)), QLatin1Char(' '));
    return right ? blanks + text : text + blanks;
}

} // namespace

QString clock_hours_text(qint64 seconds) {
    const bool negative = seconds < 0;
    // Unsigned subtraction gives the magnitude even for the lowest qint64, whose negation does not
    // fit the signed type.
    const quint64 magnitude = negative ? 0 - quint64(seconds) : quint64(seconds);
    // Hours are not cut at 24: 351730 seconds are 97 hours with 2530 seconds left, which are 42
    // minutes and 10 seconds.
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString decimal_hours_text(qint64 seconds) {
    // Hundredths of an hour, rounded half away from zero, in whole numbers: no binary fraction
    // between the seconds and the text.
    const bool negative = seconds < 0;
    const quint64 magnitude = negative ? 0 - quint64(seconds) : quint64(seconds);
    // A hundredth of an hour is 36 seconds, and a remainder of 18 or more rounds up: 351730
    // seconds give 9770 with 10 left over, so "97.70".
    const quint64 hundredths = magnitude / 36 + (magnitude % 36 >= 18 ? 1 : 0);
    // The sign waits for the rounded value: -17 seconds round to nothing and print as "0.00", -18
    // as "-0.01".
    return QStringLiteral("%1%2.%3")
        .arg(negative && hundredths > 0 ? QStringLiteral("-") : QString())
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString share_text(qint64 part, qint64 whole) {
    if (whole <= 0)
        return {};
    const double percent = 100.0 * double(part) / double(whole);
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QString log_day_text(QDate day) {
    return day.toString(QStringLiteral("dd-MM-yy"));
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
    }
    return {};
}

QString group_label(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    // Settled before the date is looked at, so a log's name is shown whatever key.date holds. For
    // the other levels an invalid date means the undated group.
    if (group == ReportGroup::log)
        return key.log;
    if (!key.date.isValid())
        return UNDATED_LABEL;
    switch (group) {
    case ReportGroup::day:
        return log_day_text(key.date) + QLatin1Char(' ') +
               english().dayName(key.date.dayOfWeek(), QLocale::ShortFormat);
    case ReportGroup::week:
        return log_day_text(key.date) + QStringLiteral(" – ") + log_day_text(key.date.addDays(6)) +
               week_number_suffix(key.date, first_day, QStringLiteral(" · W"));
    case ReportGroup::month:
        return english().monthName(key.date.month()) + QLatin1Char(' ') +
               QString::number(key.date.year());
    case ReportGroup::log:
        break;
    }
    return {};
}

QString group_value(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day) {
    if (group == ReportGroup::log)
        return key.log;
    if (!key.date.isValid())
        return UNDATED_LABEL;
    switch (group) {
    case ReportGroup::day:
        return iso_day(key.date);
    case ReportGroup::week: {
        // The opening bracket comes with the number, so the closing one is added only when there
        // is a number; a week starting on Sunday ends after its last date.
        const QString number = week_number_suffix(key.date, first_day, QStringLiteral(" (W"));
        return iso_day(key.date) + QStringLiteral(" to ") + iso_day(key.date.addDays(6)) +
               (number.isEmpty() ? QString() : number + QLatin1Char(')'));
    }
    case ReportGroup::month:
        return key.date.toString(QStringLiteral("yyyy-MM"));
    case ReportGroup::log:
        break;
    }
    return {};
}

QString undated_note(qint64 left_out) {
    if (left_out <= 0)
        return {};
    if (left_out == 1)
        return QStringLiteral("1 session without a readable start is not in this period");
    return QStringLiteral("%1 sessions without a readable start are not in this period")
        .arg(left_out);
}

QByteArray csv_field(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // The bytes of a multi-byte UTF-8 character are all above 0x7F, so a search on bytes cannot
    // take part of one for a comma, a quote or a line break.
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') &&
        !bytes.contains('\r'))
        return bytes;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too.
    bytes.replace('"', QByteArrayLiteral("\"\""));
    return '"' + bytes + '"';
}

QString formula_guarded(const QString& text) {
    // Tab and CR start formulas in some spreadsheet programs too.
    static const QString STARTS = QStringLiteral("=+-@\t\r");
    // Only the first character counts: "=1+1" becomes "'=1+1", while "a=b" stays as it is. front()
    // needs a character, so the empty test comes first.
    if (!text.isEmpty() && STARTS.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QByteArray report_csv(const Report& report) {
    QByteArray out(CSV_BOM);
    QStringList header;
    for (const ReportGroup group : report.groups)
        header << group_heading(group);
    header << QStringLiteral("Sessions") << QStringLiteral("Seconds") << QStringLiteral("Time")
           << QStringLiteral("Hours");
    append_row(out, header);
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    const bool nested = report.groups.size() > 1;
    for (const ReportRow& row : report.rows) {
        const QString first = csv_group_value(report.groups[0], row.key, first_day);
        if (!nested) {
            append_row(out, QStringList{first} + figure_fields(row.figures));
            continue;
        }
        // With two levels only the children get lines, each repeating the first-level text. A line
        // for the parent as well would make a sum over the column count its time twice.
        for (const ReportRow& child : children_of(report, row))
            append_row(out,
                       QStringList{first, csv_group_value(report.groups[1], child.key, first_day)} +
                           figure_fields(child.figures));
    }
    // The empty cell fills the second group column; without it the total's figures would sit one
    // column too far left.
    QStringList total{TOTAL_LABEL};
    if (nested)
        total << QString();
    append_row(out, total + figure_fields(report.total));
    return out;
}

QByteArray session_csv_header() {
    QByteArray out(CSV_BOM);
    append_row(out,
               {QStringLiteral("Log"), QStringLiteral("Start"), QStringLiteral("Stop"),
                QStringLiteral("Seconds"), QStringLiteral("Time"), QStringLiteral("Recovered")});
    return out;
}

// The six fields must keep the order of session_csv_header. A start at five past nine on 22
// December 2026 is written as 2026-12-22T09:05:00.
QByteArray session_csv_row(const ReportSession& session) {
    const auto when = [](const std::optional<Stamp>& stamp, QByteArrayView text) {
        if (!stamp)
            return QString::fromUtf8(text);
        return iso_day(stamp->date) + QLatin1Char('T') +
               stamp->time.toString(QStringLiteral("HH:mm:ss"));
    };
    QByteArray out;
    append_row(out, {formula_guarded(session.log), when(session.start, session.start_text),
                     when(session.stop, session.stop_text), QString::number(session.seconds),
                     clock_hours_text(session.seconds),
                     session.recovered ? QStringLiteral("yes") : QString()});
    return out;
}

void save_session_csv(const ReportRequest& request, const QString& path) {
    save_file_atomically_with(path, [&request](QIODevice& device) {
        // A failed write ends the reading too: the rest of the logs would be read for nothing.
        const auto put = [&device](const QByteArray& bytes) {
            if (device.write(bytes) != bytes.size())
                throw LogStoreError(device.errorString());
        };
        // The header has to go out before the reading starts, as the reading itself calls put for
        // the rows.
        put(session_csv_header());
        for_each_report_session(
            request, [&put](const ReportSession& session) { put(session_csv_row(session)); });
    });
}

QByteArray report_json(const Report& report) {
    QJsonArray groups;
    for (const ReportGroup group : report.groups)
        groups.append(group_name(group));
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    const auto row_json = [&](const ReportRow& row, ReportGroup group) {
        QJsonObject object = figures_json(row.figures);
        object.insert(group_name(group), group_value(group, row.key, first_day));
        return object;
    };
    QJsonArray rows;
    for (const ReportRow& row : report.rows) {
        QJsonObject object = row_json(row, report.groups[0]);
        if (report.groups.size() > 1) {
            QJsonArray children;
            for (const ReportRow& child : children_of(report, row))
                children.append(row_json(child, report.groups[1]));
            object.insert(QStringLiteral("children"), children);
        }
        // append stores a copy, so the children must be in the object by now; a later insert would
        // not reach the array.
        rows.append(object);
    }
    QJsonObject period;
    if (report.span) {
        // An invalid date is an open end and becomes null, so a span has both keys: "from":
        // "2026-12-01", "to": null.
        const auto day = [](QDate date) {
            return date.isValid() ? QJsonValue(iso_day(date)) : QJsonValue();
        };
        period = {{QStringLiteral("from"), day(report.span->from)},
                  {QStringLiteral("to"), day(report.span->to)}};
    } else {
        period = {{QStringLiteral("all_time"), true}};
    }
    const QJsonObject root{
        {QStringLiteral("period"), period},
        {QStringLiteral("group_by"), groups},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("total"), figures_json(report.total)},
        {QStringLiteral("undated_left_out"), double(report.undated_left_out)},
        {QStringLiteral("unreadable"), QJsonArray::fromStringList(report.unreadable)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString report_text_table(const Report& report) {
    const Qt::DayOfWeek first_day = report.first_day_of_week;
    QStringList heading;
    for (const ReportGroup group : report.groups)
        heading << group_heading(group);
    QList<QStringList> rows{{heading.join(QStringLiteral(" / ")), QStringLiteral("Sessions"),
                             QStringLiteral("Time"), QStringLiteral("Hours"),
                             QStringLiteral("Share")}};
    // Only first-level rows ask for a share. Children and the total get an empty text instead, so
    // each row still has five cells.
    const auto add = [&](const QString& label, const ReportFigures& figures, bool share) {
        rows.append({label, QString::number(figures.sessions), clock_hours_text(figures.seconds),
                     decimal_hours_text(figures.seconds),
                     share ? share_text(figures.seconds, report.total.seconds) : QString()});
    };
    for (const ReportRow& row : report.rows) {
        add(group_label(report.groups[0], row.key, first_day), row.figures, true);
        for (const ReportRow& child : children_of(report, row))
            add(QStringLiteral("  ") + group_label(report.groups[1], child.key, first_day),
                child.figures, false);
    }
    add(TOTAL_LABEL, report.total, false);

    // Five is the number of cells in each row above; a new column needs a larger count, or the
    // index below runs past the end. The widths need a pass of their own because the last row may
    // hold the widest cell.
    std::vector<qsizetype> widths(5, 0);
    for (const QStringList& row : rows)
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[size_t(column)] = std::max(widths[size_t(column)], width_of(row[column]));
    QString out;
    for (const QStringList& row : rows) {
        QString line = padded(row[0], widths[0], false);
        for (qsizetype column = 1; column < row.size(); ++column)
            line += QStringLiteral("  ") + padded(row[column], widths[size_t(column)], true);
        // An empty share leaves blanks at the end: beside a widest share of "100.0%" a child's
        // line would end in eight, two for the gap and six for the column.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString table_as_tsv(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        QStringList cells;
        // cell is a copy because replace changes the string in place. A tab or line break left
        // inside would start a new column or row on pasting.
        for (QString cell : row)
            cells << cell.replace(QLatin1Char('\t'), QLatin1Char(' '))
                         .replace(QLatin1Char('\r'), QLatin1Char(' '))
                         .replace(QLatin1Char('\n'), QLatin1Char(' '));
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
