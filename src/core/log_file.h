// One log file: its text formats (time stamp, session and total lines; the duration text is
// duration_text.h), the total of one log and the one write, the atomic append.
#pragma once

#include "duration_text.h"
#include "log_figures.h"
#include "platform.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace pellomar {

// "%d-%m-%y %H:%M:%S" of a local date and time, always 17 characters.
QString format_timestamp(const QDateTime& local);

// LOG_FOLDER joined with name + ".txt". The name must already have passed the log name rules.
QString log_file_path(const QString& log_folder, const QString& name);

// The name of the log at log_file_path(log_folder, name) as its file spells it: "GAMMA" for
// "gamma" where names ignore letter case and GAMMA.txt exists; the name itself otherwise.
QString stored_log_name(const QString& log_folder, const QString& name);

// The log name of a log file's path: its file name without ".txt".
QString log_name_of_file(const QString& path);

// ".txt" as the file system compares names: on Windows "Work.TXT" is the log STOP writes for
// "Work".
inline constexpr Qt::CaseSensitivity LOG_EXTENSION_CASE = FILE_NAME_CASE;

// Whether a file name in LOG_FOLDER names a log. The cache's walk of the folder (POSIX only)
// matches the exact ending itself, which is this test there.
bool is_log_file_name(QStringView file_name,
                      Qt::CaseSensitivity extension_case = LOG_EXTENSION_CASE);

// "{start} | {stop} | TIME: {duration}", plus " | Recovered session" when recovered, plus
// " | Note: {note}" when the note (normalized_note) is not empty.
QString session_line(const QString& start, const QString& stop, const QString& duration,
                     bool recovered = false, const QString& note = {});

// " | Note: {note}", or nothing for an empty note; the note is normalized first.
QString note_field(const QString& note);

// The bytes a log is rewritten to: its lines (a byte-order mark dropped) trimmed, blank and
// "TOTAL:" lines dropped, then the added lines, then a fresh total line of them all. A log
// already in that form keeps its bytes up to its total line. The one total of a log is
// calculate_total (log_cache.h).
QByteArray rewritten_log(QByteArrayView old_bytes, QByteArrayView added);

// The append: the session line added and the total line rewritten as one atomic replacement,
// under the folder's lock from the read to the rename. The new file is read-only from the
// moment it takes the old one's place; the old one is never made writable. Throws
// LogStoreError, the old file exactly as it was. A log that is a link is read through and
// replaced by a regular file. Returns the figures of the bytes written, which a fresh reading
// of the file gives.
LogFigures append_session_line(const QString& path, const QString& line);

// A time stamp exactly as format_timestamp writes it (a real date, hours 00 to 23), as one
// number that orders chronologically; nullopt for anything else.
std::optional<qint64> timestamp_order(QByteArrayView text);

// True for a duration text exactly as format_time writes it: "HH:MM:SS" or "{days}d HH:MM:SS"
// with hours below 24, minutes and seconds below 60 and days without leading zeros.
bool is_written_duration(QByteArrayView text);

// True when the log holds a session line (read_session_line) whose start is `start` and whose
// stop, in the written form, is no earlier than `stop`: a stored session that covers the whole
// of that one. False when the file
// does not exist. Throws LogStoreError when it exists but cannot be read.
bool log_covers_session(const QString& path, QByteArrayView start, QByteArrayView stop);

// The read-only attribute: on Linux the write bits go and the owner's come back; readable
// throughout. Throws LogStoreError on failure, also when the bits cannot be read.
void set_log_read_only(const QString& path);
void clear_log_read_only(const QString& path);
bool is_log_read_only(const QString& path);

} // namespace pellomar
