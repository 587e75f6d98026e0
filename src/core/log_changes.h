// The changes the table menu makes to stored sessions, each planned as a LogChange
// (two_log_change.h) from the files' bytes as they are, so that the change can be applied once,
// and undone later by its reverse if the files are still as it left them. Each new log
// keeps the lines it had byte for byte and gets one fresh total line.
#pragma once

#include "log_scan.h"
#include "session_edit.h"
#include "two_log_change.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace pellomar {

// The log's bytes with the session lines added, each at its place by start: before the first
// session line of the log that starts later, so among equal starts after the old ones; the
// added lines keep their own order among equal starts, and a line whose start does not read
// goes last. Lines that are not sessions (other than "TOTAL:" lines) are added at the end.
// The log's own lines keep their bytes; the total line is made afresh; a last line without
// its line end gets one.
QByteArray log_with_lines_added(QByteArrayView bytes, const std::vector<QByteArray>& sessions,
                                const std::vector<QByteArray>& others = {});

// The line the program writes for a session it adds: "{start} | {stop} | TIME: {duration}",
// with " | Note: {note}" when it has one.
QByteArray added_session_line(const EditedSession& session);

// Edit (edited given) or delete of the row's line in one log; nullopt when no line reads as the
// row does. Throws LogStoreError when the log cannot be read.
std::optional<LogChange> plan_session_rewrite(const QString& path, const TableEntry& row,
                                              const std::optional<EditedSession>& edited);

// The session added to the log at path, which is made when missing.
LogChange plan_session_add(const QString& path, const EditedSession& session);

// The row's line leaves from_path and enters to_path (made when missing) at its place by start,
// edited; to_path first, so a failure halfway leaves the session in the log it came from.
// nullopt when no line of from_path reads as the row. The two paths must be two files.
std::optional<LogChange> plan_session_move(const QString& from_path, const TableEntry& row,
                                           const QString& to_path, const EditedSession& edited);

// The log under a new name, byte for byte: the new file first, then the old one removed. The
// new name must be free.
LogChange plan_log_rename(const QString& from_path, const QString& to_path);

// Every session line of from_path put into into_path at its place by start (their other lines
// after the new log's own), one total line; from_path removed after.
LogChange plan_log_merge(const QString& from_path, const QString& into_path);

// Where the file system tells letter case apart and the name's log does not exist yet: an
// existing log whose name differs from it only by letter case, so that a history is not split
// without a word. nullopt otherwise (on Windows the existing file is the name's log).
std::optional<QString> log_differing_in_case(const QString& log_folder, const QString& name);

// Whether two paths name one file now (on Windows "work.txt" and "Work.txt" do): the same
// identity when both exist, else the same path as the file system compares names.
bool same_log_file(const QString& a, const QString& b);

} // namespace pellomar
