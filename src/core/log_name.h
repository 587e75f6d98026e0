// The log name rules shared by START, the search, the compact total and recovery.
#pragma once

#include <QString>
#include <optional>

namespace pellomar {

inline constexpr qsizetype MAX_LOG_NAME_LENGTH = 75; // code points

// START's name: surrounding blanks trimmed, then trailing dots removed.
QString start_log_name(const QString& entry_text);

// The typed name of search, VIEW LOG FILE and the compact total: trimmed, trailing dots kept.
QString typed_log_name(const QString& entry_text);

// The log file of a typed name (typed_log_name's): nullopt when validate_log_name refuses the
// name, so that a refused name never becomes a path. Whether the file exists is not asked.
std::optional<QString> log_file_for_name(const QString& log_folder, const QString& name);

// Why a name cannot be a log's file name, each told to the user in its own words.
enum class LogNameFault { none, invalid_characters, reserved, too_long };

// invalid_characters: \ / : * ? " < > | or a character below U+0020.
// reserved: a Windows device name (CON, PRN, AUX, NUL, COM0-9, COM¹²³, LPT0-9, LPT¹²³, CONIN$,
// CONOUT$), any letter case, alone or before a dot, blanks before the dot too.
// too_long: "{name}.txt" exceeds a file name's 255 UTF-8 bytes (UTF-16 units on Windows).
LogNameFault log_name_fault(const QString& name);

// The rule for every name that becomes the path of a log: none of the invalid characters, so
// that no name leads out of the log folder. Device names and long names pass: a log made by
// hand under such a name is a log like any other; new logs answer to new_log_name_fault.
bool validate_log_name(const QString& name);

// The rules for a log not yet there (START or recovery into a new log, the target of an add,
// a move or a rename): log_name_fault's, and at most MAX_LOG_NAME_LENGTH code points.
LogNameFault new_log_name_fault(const QString& name);

// Whether the log folder holds the log of a name that passes validate_log_name, as a regular
// file or a link to one. A device name is asked of the folder's listing: on Windows its plain
// path names the device, which is there in every folder.
bool log_file_exists(const QString& log_folder, const QString& name);

// The rules for a name a session is stored under (START, recovery): validate_log_name's for a
// log that exists, new_log_name_fault's for one that a session would make.
LogNameFault session_log_name_fault(const QString& log_folder, const QString& name);

qsizetype code_point_count(const QString& text);

// limit_log_name's test: may the entry hold this text?
bool within_log_name_limit(const QString& text);

} // namespace pellomar
