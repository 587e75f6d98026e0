// A report as people read it and as other programs take it: the texts of its groups and
// times, CSV (RFC 4180, with a byte-order mark, CR LF and a guard against formulas), JSON, an
// aligned text table, and the tab-separated and HTML forms of a shown table for the clipboard.
// Every output streams: each row is formatted into one reused byte buffer from integers and the
// digits of the stamps, and handed on as it is made, so an output's memory is the same for any
// number of rows.
#pragma once

#include "report.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QLocale;

namespace pellomar {

// Where an output's bytes go, some rows at a time, never a row cut in two. It throws to end the
// writing.
using ByteSink = std::function<void(QByteArrayView)>;

// Hours running past 24, as an invoice counts them: "97:42:10".
QString clock_hours_text(qint64 seconds);

// Decimal hours with two places and a decimal point: "97.70".
QString decimal_hours_text(qint64 seconds);

// A part of a whole in percent with one place: "42.5%"; empty when the whole is not positive.
QString share_text(qint64 part, qint64 whole);

// A day in the log's own form, "DD-MM-YY".
QString log_day_text(QDate day);

// The heading of a group level: "Log", "Day", "Week", "Month".
QString group_heading(ReportGroup group);

// A group as the window and the text table show it: the log name, "22-12-26 Tue",
// "21-12-26 – 27-12-26 · W52" (the ISO week where weeks start on Monday), "December 2026",
// "(undated)".
QString group_label(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day);

// The same for CSV and JSON, dates in ISO 8601: "2026-12-22", "2026-12-21 to 2026-12-27 (W52)",
// "2026-12".
QString group_value(ReportGroup group, const ReportKey& key, Qt::DayOfWeek first_day);

// "3 sessions without a readable start are not in this period"; empty for none.
QString undated_note(qint64 left_out);

inline const QString UNDATED_LABEL = QStringLiteral("(undated)");
// The group of the sessions without a note, when grouped by note.
inline const QString NO_NOTE = QStringLiteral("(no note)");
inline const QString TOTAL_LABEL = QStringLiteral("TOTAL");

// How a CSV is laid out: for any program ("," between fields, "." in Hours), or as the
// spreadsheets of a locale with a decimal comma read it by default (";" and ",").
enum class CsvForm { plain, decimal_comma };

// The form the system's number form asks for.
CsvForm csv_form_of(const QLocale& locale);

// One field: quoted when it holds the form's separator, a quote or a line break.
QByteArray csv_field(const QString& text, CsvForm form = CsvForm::plain);

// A text that a spreadsheet would run as a formula gets a leading apostrophe.
QString formula_guarded(const QString& text);

inline constexpr char CSV_BOM[] = "\xEF\xBB\xBF";

// The table: the group columns, "Sessions", "Seconds", "Time", "Hours"; one row per group of
// the last level, then "TOTAL", then "NOT READ,{log}" for each log that could not be read. With
// the byte-order mark.
void write_report_csv(const Report& report, const ByteSink& sink, CsvForm form = CsvForm::plain);
QByteArray report_csv(const Report& report, CsvForm form = CsvForm::plain);

// The session export: its byte-order mark and header, then one row per session.
QByteArray session_csv_header(CsvForm form = CsvForm::plain);
QByteArray session_csv_row(const ReportSession& session, CsvForm form = CsvForm::plain);

// The session export of the request, written as the sessions are read. Throws LogStoreError (a
// log that cannot be read included).
void write_session_csv(const ReportRequest& request, const ByteSink& sink,
                       CsvForm form = CsvForm::plain);

// The same to path through the atomic save: the old file is left as it was on any failure.
void save_session_csv(const ReportRequest& request, const QString& path,
                      CsvForm form = CsvForm::plain);

void write_report_json(const Report& report, const ByteSink& sink);
QByteArray report_json(const Report& report);

// Columns aligned with blanks, numbers to the right; the second level indented; control
// characters in a name drawn as blanks. Its widths come from the figures and the names before
// the first row is written. In UTF-8 with LF line ends.
void write_report_text_table(const Report& report, const ByteSink& sink);
QByteArray report_text_table(const Report& report);

// A shown table, first row the headings: tab-separated lines (control characters in a cell as
// blanks), and an HTML table with every text escaped. A cell that holds a name a user typed is
// given formula_guarded by the caller, as the CSV guards it.
QString table_as_tsv(const QList<QStringList>& rows);
QString table_as_html(const QList<QStringList>& rows);

// Control characters (tab and line breaks among them) as blanks: a name drawn on one line.
QString one_line(QString text);

} // namespace pellomar
