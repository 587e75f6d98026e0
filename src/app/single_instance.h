// One Pellomar per APPDATA folder and per log folder: the system's lock on a hidden, empty file
// of Pellomar's own in each (file_lock.h), held for the program's life and dropped by the system
// when the program ends, however it ends; and a local socket for each, through which a second
// start asks the running one to come to the front. A copy of such a file, synced in from another
// computer, carries no lock and stops nothing.
#pragma once

#include "file_lock.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;

namespace pellomar {

struct InstanceGuard {
    struct Claimed {
        QString folder;
        FileLock lock;
        std::unique_ptr<QLocalServer> server;
    };
    std::vector<Claimed> claimed;
    // The folder whose lock another Pellomar holds, after InstanceClaim::already_running, or
    // whose lock file's name something else has, after InstanceClaim::obstructed.
    QString busy_folder;
    // What has that name, after InstanceClaim::obstructed: "a folder", "a pipe", "a link".
    QString obstruction;

    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;
};

// The lock file's name inside a claimed folder.
QString instance_lock_file(const QString& folder);

// The socket of the Pellomar that holds a folder: derived from the folder, so that two users
// (or two test homes) never meet; in the user's runtime folder (XDG_RUNTIME_DIR) where there is
// one, which the system empties at logout, else in the system's temporary folder.
QString instance_server_name(const QString& folder);

enum class InstanceClaim {
    claimed,         // this process is now the only Pellomar for the folders
    already_running, // another live process holds a lock: busy_folder says which
    obstructed,      // a folder, pipe or link has a lock file's name: busy_folder says where
    failed,          // the APPDATA folder's lock file cannot be made (an unwritable folder, say)
};

// The APPDATA folder's lock, then the log folder's. A log folder whose lock file cannot be made
// (a read-only Documents folder) does not keep the program from starting: its logs can still
// be read, and every save there holds the folder's own lock anyway. Something else in the lock
// file's place does, in either folder: it would let a second Pellomar in unnoticed.
InstanceClaim claim_single_instance(InstanceGuard& guard, const QString& appdata_folder,
                                    const QString& log_folder = {});

// Starts answering a second start's request by calling raise (on the event loop), on the
// socket of every claimed folder. A socket left by a killed Pellomar is removed first.
void listen_for_raise_requests(InstanceGuard& guard, const std::function<void()>& raise);

// Asks the Pellomar that holds the folder to come to the front; false when it could not be
// reached.
bool ask_running_instance_to_raise(const QString& folder, int timeout_ms = 1000);

} // namespace pellomar
