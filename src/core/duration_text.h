// The duration text, written and read: "HH:MM:SS" with "{days}d " in front once a day is
// reached, and the duration a log line adds to the totals.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace pellomar {

// Duration text: "HH:MM:SS", with "{days}d " in front once a day is reached. Fractions are
// cut, never rounded; a negative duration (clock set back) gives "00:00:00".
QString format_time(double seconds);

// What a total shows when its sum was held at the top of the range: the true sum is larger
// than any duration text could say, and no smaller number stands in for it.
inline const QString TOTAL_TOO_LARGE = QStringLiteral("too large to show");

// A total's text: format_time's text of every second of it, or TOTAL_TOO_LARGE for a sum held
// at the top of the range (log_bytes::add_clamped).
QString format_total(qint64 seconds);

// Strict reader used by the totals; nullopt when the text is refused.
std::optional<qint64> parse_time_to_seconds(QByteArrayView text);

// Lenient reader used by the session table ("90s", "12.7" are accepted).
std::optional<qint64> parse_time(QByteArrayView text);

namespace log_bytes {

// The duration text of whole seconds (format_time's text), without a QString in between.
QByteArray format_duration_bytes(qint64 seconds);

// The duration of one line [line, end) as the totals read it: the text after the first marker,
// cut at the next "|", trimmed, read strictly; 0 when there is none or it is refused. The
// marker is "TIME: " for one log's total and "TIME:" for all logs'.
qint64 line_duration(const char* line, const char* end, QByteArrayView marker);

// The same for the text [field, end) that follows the marker.
qint64 field_duration(const char* field, const char* end);

} // namespace log_bytes

} // namespace pellomar
