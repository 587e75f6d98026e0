// One log file: its text formats (time stamp, duration text, session and total lines), the
// readers of durations, the total of one log and the one write, the atomic append.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

namespace pellomar {

// Duration text: "HH:MM:SS", with "{days}d " in front once a day is reached. Fractions are
// cut, never rounded; a negative duration (clock set back) gives "00:00:00".
QString format_time(double seconds);

// Strict reader used by the totals; nullopt when the text is refused.
std::optional<qint64> parse_time_to_seconds(QByteArrayView text);

// Lenient reader used by the session table ("90s", "12.7" are accepted).
std::optional<qint64> parse_time(QByteArrayView text);

// "%d-%m-%y %H:%M:%S" of a local date and time, always 17 characters.
QString format_timestamp(const QDateTime& local);

// LOG_FOLDER joined with name + ".txt". The name must already have passed the log name rules.
QString log_file_path(const QString& log_folder, const QString& name);

// "{start} | {stop} | TIME: {duration}", plus " | Recovered session" when recovered.
QString session_line(const QString& start, const QString& stop, const QString& duration,
                     bool recovered = false);

// Total of one log in whole seconds; 0 when the file does not exist.
// Throws LogStoreError when the file exists but cannot be read.
qint64 calculate_total(const QString& path);

// Rewrites the whole file: kept lines trimmed, blank and "TOTAL:" lines dropped, a fresh
// total line last. Atomic: on failure the old bytes stay. Throws LogStoreError.
void write_total_to_file(const QString& path);

// The append: clears read-only, then appends the session line and rewrites the total line as
// one atomic replacement. The file is left writable; the caller sets it read-only when its
// further updates are done (set_log_read_only). Throws LogStoreError, old bytes intact and
// read-only again. A log that is a link is read through and replaced by a regular file.
void append_session_line(const QString& path, const QString& line);

// True when the file holds this exact line (ignoring surrounding blanks and line ends).
// Throws LogStoreError when the file exists but cannot be read; false when it does not exist.
bool log_contains_line(const QString& path, const QString& line);

// The read-only attribute: on Linux the write bits go and the owner's come back; readable
// throughout. Throws LogStoreError on failure.
void set_log_read_only(const QString& path);
void clear_log_read_only(const QString& path);
bool is_log_read_only(const QString& path);

} // namespace pellomar
