// Whole-file replacement that never leaves a half-written file: a temporary file in the same
// folder, every byte checked, synced to disk, then renamed over the old one.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pellomar {

// On any failure the old file (or its absence) is left exactly as it was and LogStoreError
// carries the system's reason. On Windows a refused rename (a scanner or sync client holding
// the file for a moment) is retried a few times, the whole write redone each time.
//
// A missing folder is made first: a folder deleted while the program runs costs no write.
// A link at path is read through by the callers but never written through: it is replaced by
// a regular file, so no write ever lands outside the folder the path names.
// Leftovers of an earlier interrupted save of the same file are removed first.
void save_file_atomically(const QString& path, QByteArrayView content);

// True for the temporary file an interrupted save of file_name leaves behind:
// "{file_name}.XXXXXX", six ASCII letters that mix upper and lower case. Endings a person
// might give a copy ("backup", "BACKUP") do not mix case and are never taken for one.
bool is_save_leftover(const QString& file_name, const QString& candidate);

// Removes the leftovers of path's earlier interrupted saves; regular files only. A leftover
// that cannot be removed is left for the next write.
void remove_save_leftovers(const QString& path);

} // namespace pellomar
