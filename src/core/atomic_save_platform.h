// What a whole-file save asks of the system, one twin per platform (atomic_save_posix.cpp,
// atomic_save_win.cpp): the permissions the new file takes, the sync of a file and of its
// folder, and the rename over the old file. atomic_save.cpp holds the order of the steps.
#pragma once

#include "atomic_save.h"
#include "file_identity.h"

#include <QString>
#include <optional>

class QFileDevice;

namespace pellomar::save_system {

// How often a rename refused by another program's handle is tried before the save fails.
int rename_attempts();

// What the new file must carry before it takes the old one's place, as the system keeps it.
struct Target {
    // The permission bits of the new file (POSIX).
    unsigned mode = 0;
    // The old file carries the read-only attribute (Windows), which refuses its replacement.
    bool read_only = false;
};

// Refuses (LogStoreError) anything that is neither a regular file nor a link nor missing, and
// a file whose permissions cannot be read.
Target inspect_target(const QString& path, FinalAccess access);

// Makes the folder and its parents; false with the system's reason when it cannot.
bool create_folders(const QString& folder, QString& reason);

// The still open temporary file takes the target's permissions. Throws LogStoreError.
void protect_open_temporary(QFileDevice& file, const Target& target);

// Flushes the file's bytes to the disk.
bool sync_to_disk(QFileDevice& file, QString& reason);

// The closed temporary file and the old one made ready for the rename: the attributes that
// would refuse it go. Throws LogStoreError, the temporary file removed and the old one as it was.
void prepare_rename(const QString& temporary, const QString& path, const Target& target,
                    FinalAccess access);

// refused: another program holds the old file for a moment, worth another try.
bool rename_over(const QString& from, const QString& to, bool& refused, QString& reason);

// How a save's rename that must replace only the version it read went.
enum class Swap {
    // The new file is in place and what it replaced was the version read, now removed.
    replaced,
    // The new file is in place, but what it replaced was another version that arrived since the
    // reading; that one now lies under the temporary name.
    replaced_other,
    // Nothing moved: the file at the path is no longer the version read.
    changed,
    // Nothing moved, for the reason given; refused as for rename_over.
    failed,
};

// Puts the temporary file in the place of the version read (expected; nullopt when there was
// none) as late as the system can check it: in one atomic swap where the system has one,
// otherwise with the identity checked right before the rename.
Swap swap_in(const QString& temporary, const QString& path,
             const std::optional<FileIdentity>& expected, bool& refused, QString& reason);

// The fallback of swap_in on both systems: the identity checked right before a plain rename. A
// version arriving between the two is overwritten; no call closes that gap.
Swap checked_rename(const QString& temporary, const QString& path,
                    const std::optional<FileIdentity>& expected, bool& refused, QString& reason);

// The same file in the same state: what a sync's replacement or an edit in place changes.
// The change time is left out: a rename alone moves it.
inline bool same_version(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file && a.size == b.size &&
           a.modified_ns == b.modified_ns;
}

// After a failed rename: the old file gets back what prepare_rename took from it.
void restore_target(const QString& path, const Target& target);

// Without this a power cut right after the rename can bring the old file back.
bool sync_folder(const QString& folder, QString& reason);

// Removes a temporary file of Pellomar's own, whatever its attributes.
void remove_temporary(const QString& temporary);

} // namespace pellomar::save_system
