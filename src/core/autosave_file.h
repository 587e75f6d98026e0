// The autosave file: four lines that describe a running session, rewritten whole at every
// autosave tick and read back when a session cut short is recovered. Pure: files only.
#pragma once

#include <QByteArray>
#include <QString>

namespace pellomar {

struct AutosaveRecord {
    QString log_name;
    QString start;    // time stamp
    QString stop;     // time stamp of the moment of writing
    QString duration; // duration text of the time elapsed then
};

// The four lines, each with the platform's line end.
QByteArray autosave_content(const AutosaveRecord& record);

// Replaces the whole file atomically: a failing disk leaves the previous complete file.
// Throws LogStoreError.
void write_autosave_file(const QString& path, const AutosaveRecord& record);

// Reads the first four lines (LF, CR LF or CR), each unchanged. The first line is outside
// input: it must pass the log name rules before it may name a file. Throws LogStoreError when
// the file cannot be read, is not UTF-8, has fewer than four lines or names no valid log.
AutosaveRecord read_autosave_file(const QString& path);

// Removes the file if it exists. Throws LogStoreError when it stays.
void remove_autosave_file(const QString& path);

} // namespace pellomar
