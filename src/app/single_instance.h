// One Pellomar per user: a lock file held for the program's life in APPDATA_FOLDER, and a local
// socket through which a second start asks the running one to come to the front.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QLocalServer;

namespace pellomar {

struct InstanceGuard {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;

    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;
};

// The socket name of a user's instance; derived from the folder so that two users (or two
// test homes) never meet.
QString instance_server_name(const QString& appdata_folder);

enum class InstanceClaim {
    claimed,         // this process is now the only Pellomar for the folder
    already_running, // another live process holds the lock
    failed,          // the lock file cannot be made (an unwritable folder, say)
};

// A lock left by a killed process is taken over.
InstanceClaim claim_single_instance(InstanceGuard& guard, const QString& appdata_folder);

// Starts answering a second start's request by calling raise (on the event loop).
void listen_for_raise_requests(InstanceGuard& guard, const QString& appdata_folder,
                               const std::function<void()>& raise);

// Asks the running instance to come to the front; false when it could not be reached.
bool ask_running_instance_to_raise(const QString& appdata_folder, int timeout_ms = 1000);

} // namespace pellomar
