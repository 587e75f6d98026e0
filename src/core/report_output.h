// A report as people read it and as other programs take it: the texts of its groups and
// times, CSV (RFC 4180, with a byte-order mark, CR LF and a guard against formulas), JSON, an
// aligned text table, and the tab-separated and HTML forms of a shown table for the clipboard.
#pragma once

#include "report.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pellomar {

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
inline const QString TOTAL_LABEL = QStringLiteral("TOTAL");

// One field: quoted when it holds a comma, a quote or a line break.
QByteArray csv_field(const QString& text);

// A text that a spreadsheet would run as a formula gets a leading apostrophe.
QString formula_guarded(const QString& text);

inline constexpr char CSV_BOM[] = "\xEF\xBB\xBF";

// The table: the group columns, "Sessions", "Seconds", "Time", "Hours"; one row per group of
// the last level, then "TOTAL". With the byte-order mark.
QByteArray report_csv(const Report& report);

// The session export: its byte-order mark and header, then one row per session.
QByteArray session_csv_header();
QByteArray session_csv_row(const ReportSession& session);

// The session export of the request written to path as the sessions are read, through the
// atomic save: memory stays the same for any number of sessions. Throws LogStoreError (a log
// that cannot be read included), the old file left as it was.
void save_session_csv(const ReportRequest& request, const QString& path);

QByteArray report_json(const Report& report);

// Columns aligned with blanks, numbers to the right; the second level indented.
QString report_text_table(const Report& report);

// A shown table, first row the headings: tab-separated lines (tabs and line breaks in a cell
// become blanks), and an HTML table with every text escaped.
QString table_as_tsv(const QList<QStringList>& rows);
QString table_as_html(const QList<QStringList>& rows);

} // namespace pellomar
