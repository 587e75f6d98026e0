// Whole-file replacement that never leaves a half-written file: a temporary file of Pellomar's
// own naming in the same folder, every byte checked, synced to disk, renamed over the old one,
// then the folder synced so that the rename itself survives a power cut.
#pragma once

#include "log_store_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

namespace pellomar {

// The new content is in place, but the folder could not be synced: a power cut may still bring
// the old file back. Callers that must not store twice treat this as stored.
class FolderNotSyncedError : public LogStoreError {
  public:
    using LogStoreError::LogStoreError;
};

// What the new file may be written through afterwards: as the old file was (a new one as
// the system's defaults give it), or read-only. Either way the temporary file carries it
// before the rename, so the file is never writable between writes, not even after a crash.
enum class FinalAccess { as_before, read_only };

// On any other failure the old file (or its absence) is left exactly as it was, permissions
// included, and LogStoreError carries the system's reason; a permission that cannot be read
// is such a failure, never a value to go on with. Interrupted calls are made again. On Windows
// a refused rename (a scanner or sync client holding the file for a moment) is retried a few
// times.
//
// A file of a folder that other Pellomars may write to as well (a log folder) is saved under
// the folder's lock (log_folder_lock.h), which the log's writers take; the APPDATA folder is
// one Pellomar's alone while it runs. A missing folder is made first: a folder deleted while
// the program runs costs no write. A link at path is read through by
// the callers but never written through: it is replaced by a regular file, so no write ever
// lands outside the folder the path names. Anything else that is not a regular file (a
// folder, a pipe, a device) is refused and left alone. Leftovers of an earlier interrupted
// save of the same file are removed first.
void save_file_atomically(const QString& path, QByteArrayView content,
                          FinalAccess access = FinalAccess::as_before);

// The same save for content too large to hold: write puts it on the device piece by piece, as
// it is read. Every write is checked; a write that fails fails the save (the device refuses
// every write after it), and so does anything write throws, which comes back unchanged. Either
// way the temporary file is gone and the old file is as it was.
void save_file_atomically_with(const QString& path, const std::function<void(QIODevice&)>& write,
                               FinalAccess access = FinalAccess::as_before);

// What a save of a file that others may replace meanwhile (a log in a synced folder) makes of
// a version of it: the new content, or nullopt to leave that version as it is. exists is false
// when there is no file. again is true when it is called for a version that arrived after the
// first reading, so the change is redone there (a line already there is not added twice).
using Redo =
    std::function<std::optional<QByteArray>(QByteArrayView current, bool exists, bool again)>;

// Reads the file at path (through a link), makes its new content with redo and saves it as
// save_file_atomically does, but replaces only the version it read: the rename checks that as
// late as the system allows (a swap of the two files that leaves the replaced one to compare
// where the system has one that is atomic, otherwise the identity right before the rename), and
// after the folder's sync the file is asked once more. A version that arrived in between (a sync
// tool replaced the file) is read and the change redone on it, so no line that arrived is lost.
// Returns the content last written; nullopt when redo declined the first version. Throws as
// save_file_atomically does, and LogStoreError when the file keeps changing under every try.
std::optional<QByteArray> save_over_read_version(const QString& path, const Redo& redo,
                                                 FinalAccess access = FinalAccess::as_before);

// The fixed beginning of every temporary name for file_name: hidden, with a marker no person
// would choose, never ending in ".txt". Six random letters or digits follow it.
QString temporary_name_prefix(const QString& file_name);

// True only for a name that a save of file_name makes: the prefix and the random part.
bool is_save_leftover(const QString& file_name, const QString& candidate);

// Removes the leftovers of path's earlier interrupted saves; regular files only. A leftover
// that cannot be removed is left for the next write. Called under the same lock as the save,
// so a temporary file of another Pellomar's save in progress is never taken for a leftover.
void remove_save_leftovers(const QString& path);

// Makes the folder, with its parents, when it is missing. Throws LogStoreError.
void make_folder(const QString& folder);

} // namespace pellomar
