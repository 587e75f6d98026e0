// The autosave file: four lines that describe a running session, rewritten whole at every
// autosave tick and read back when a session cut short is recovered. Pure: files only.
#pragma once

#include <QByteArray>
#include <QString>

namespace pellomar {

// The longest session a recovery believes: no session runs a year, so a longer line 4 comes
// from a clock that jumped and measures nothing.
inline constexpr qint64 MAX_RECOVERED_SECONDS = 366LL * 86400;

struct AutosaveRecord {
    QString log_name;
    QString start;     // time stamp
    QString stop;      // time stamp of the moment of writing
    QString duration;  // duration text of the time elapsed then
    QString note = {}; // the running session's note; empty when it has none
};

// The four lines, each with the platform's line end, and a fifth "Note: {note}" when the
// session has a note.
QByteArray autosave_content(const AutosaveRecord& record);

// Replaces the whole file atomically: a failing disk leaves the previous complete file.
// Throws LogStoreError.
void write_autosave_file(const QString& path, const AutosaveRecord& record);

// Reads the first four lines (LF, CR LF or CR), each unchanged, and the note of a fifth line
// "Note: {text}" (normalized_note; any other fifth line, as older files may hold, is passed
// over). They are outside input: the
// first must pass the log name rules before it may name a file, the second and third must be
// time stamps and the fourth a duration text as the program writes them of at most
// MAX_RECOVERED_SECONDS, before any becomes part of a log; a name longer than the entry takes
// must be that of a log in log_folder. Throws LogStoreError when the file cannot be read, is not
// UTF-8, has fewer than four lines or holds anything else.
AutosaveRecord read_autosave_file(const QString& path, const QString& log_folder);

// Only a regular file is an autosave file: a folder, a link or a device of that name is
// somebody else's, never offered for recovery and never removed.
bool autosave_file_exists(const QString& path);

// Removes the autosave file if there is one. Throws LogStoreError when it stays.
void remove_autosave_file(const QString& path);

} // namespace pellomar
