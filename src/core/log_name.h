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

// The log file of a typed name (typed_log_name's): nullopt when the rules refuse the name, so
// that a refused name never becomes a path. Whether the file exists is not asked.
std::optional<QString> log_file_for_name(const QString& log_folder, const QString& name);

// Why a name cannot be a log's file name, each told to the user in its own words.
enum class LogNameFault { none, invalid_characters, reserved, too_long };

// invalid_characters: \ / : * ? " < > | or a character below U+0020.
// reserved: a Windows device name (CON, PRN, AUX, NUL, COM0-9, COM¹²³, LPT0-9, LPT¹²³, CONIN$,
// CONOUT$), any letter case, alone or before a dot, blanks before the dot too.
// too_long: "{name}.txt" exceeds a file name's 255 UTF-8 bytes (UTF-16 units on Windows).
LogNameFault log_name_fault(const QString& name);

// log_name_fault() == none.
bool validate_log_name(const QString& name);

// The rules for a name a session is stored under (START, recovery): log_name_fault's, and a
// name over MAX_LOG_NAME_LENGTH is too long unless its log in log_folder exists already (made
// by hand and picked from the table).
LogNameFault session_log_name_fault(const QString& log_folder, const QString& name);

qsizetype code_point_count(const QString& text);

// limit_log_name's test: may the entry hold this text?
bool within_log_name_limit(const QString& text);

} // namespace pellomar
