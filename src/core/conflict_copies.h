// The conflict copies a sync tool leaves beside a log when both computers changed it: versions
// of that log, not logs of their own. A file is a copy of a log when its name is the log's
// name followed by one of the sync tools' conflict marks and it shares at least one session
// line with the log; a look-alike name sharing none stays a log. Until merged, every reader
// takes a log and its copies as one log: the union of their session lines, a line that is in
// several counted once.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace pellomar {

// A log and the conflict copies of it in its folder (paths, in the listing's order).
struct LogVersions {
    QString path;
    QStringList copies;
};

// The names of the logs (without ".txt") whose conflict copy a file of this name would be by
// its form alone, longest first: "Work" for "Work (conflict 2027-01-04).txt",
// "Work.sync-conflict-20270104-120000-ABCDEFG.txt", "Work (Ann's conflicted copy
// 2027-01-04).txt", "Work (conflicted copy 2027-01-04 120000).txt", "Work-DESKTOP.txt" (the
// Windows cloud backup adds the computer's name) and "Work (1).txt" to "Work (9).txt".
QStringList copy_name_bases(QStringView file_name);

// True when a session line (trimmed) of one text is also in the other.
bool share_session_line(QByteArrayView a, QByteArrayView b);

// The session lines of copy (trimmed, in its order) that log lacks: each as often as the copy
// holds it more often than the log.
std::vector<QByteArray> missing_session_lines(QByteArrayView log, QByteArrayView copy);

// The log's bytes as they are, then every session line of the copies that the log does not
// hold already (trimmed, one per line, in the copies' order), so that a line byte for byte in
// several versions is there once. A line the log holds twice stays twice; one a copy holds more
// often than the log is added as often as it is missing.
QByteArray union_of_versions(QByteArrayView log, const std::vector<QByteArray>& copies);

// The paths of one folder's logs (as list_log_files gives them) grouped into logs and their
// copies; only files whose names have a copy's form are read, and only those with their log.
// A file that cannot be read stays a log.
std::vector<LogVersions> group_conflict_copies(const QStringList& paths);

// The log's bytes and its copies' as one (union_of_versions). Throws LogStoreError when the
// log cannot be read; a copy that cannot be read is passed over.
QByteArray read_log_versions(const LogVersions& log);

} // namespace pellomar
