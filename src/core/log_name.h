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

// Refuses \ / : * ? " < > |, characters below U+0020 and the Windows device names
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case, alone or before a dot, blanks before it too);
// where file names are bytes, also a name too long in UTF-8 for its log file and that file's
// save.
bool validate_log_name(const QString& name);

qsizetype code_point_count(const QString& text);

// limit_log_name's test: may the entry hold this text?
bool within_log_name_limit(const QString& text);

} // namespace pellomar
