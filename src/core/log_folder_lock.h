// The lock that keeps two Pellomars' writes to one folder apart. Every read-modify-write of a
// log (STOP, recovery, editing or deleting a session), with the save's clean-up of leftovers,
// holds it from the first read to the last rename, so no save ever drops another's line or
// removes another's temporary file. It is the system's advisory lock on one hidden,
// empty file of Pellomar's own in the folder (LOG_FOLDER_LOCK_FILE), made once and never
// removed: its mere presence, copied in by a sync, blocks nothing.
#pragma once

#include <QString>
#include <utility>

namespace pellomar {

inline constexpr int LOG_FOLDER_LOCK_WAIT_MS = 2000;

// The lock file's name inside the folder.
QString log_folder_lock_file(const QString& folder);

// Holds the folder's lock while it lives. Taken again in the same thread for the same folder
// it only counts, so a locked step may call others that lock too.
class LogFolderLock {
  public:
    // Makes the folder when it is missing, then waits up to wait_ms while another process holds
    // the lock. Throws LogStoreError: "Log folder busy: another Pellomar is saving to it" after
    // the wait, ".pellomar-lock in the log folder is a folder: remove it" (a link, a pipe) when
    // something else has the lock file's name, else the system's reason (the folder or the lock
    // file cannot be made).
    explicit LogFolderLock(const QString& folder, int wait_ms = LOG_FOLDER_LOCK_WAIT_MS);
    ~LogFolderLock();
    LogFolderLock(const LogFolderLock&) = delete;
    LogFolderLock& operator=(const LogFolderLock&) = delete;

  private:
    QString key_;
};

// Runs work while holding the folder's lock and returns what it returns; throws as the lock
// does, before work runs.
template <class Work> decltype(auto) with_log_folder_lock(const QString& folder, Work&& work) {
    const LogFolderLock lock(folder);
    return std::forward<Work>(work)();
}

} // namespace pellomar
