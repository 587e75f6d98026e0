#include "log_folder_lock.h"

#include "atomic_save.h"
#include "file_lock.h"
#include "log_store_error.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace pellomar {

namespace {

const QString LOCK_FILE_NAME = QStringLiteral(".pellomar-lock");

struct HeldFolder {
    FileLock lock;
    int depth = 0;
};

// Per thread: two threads of one process are kept apart by the system, as two processes are.
std::map<QString, HeldFolder>& held_folders() {
    thread_local std::map<QString, HeldFolder> held;
    return held;
}

// "/a/b/../logs/" and "/a/logs" give one key; links are not resolved, so a linked folder has a key
// of its own.
QString folder_key(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

QString log_folder_lock_file(const QString& folder) {
    return QDir(folder).filePath(LOCK_FILE_NAME);
}

LogFolderLock::LogFolderLock(const QString& folder, int wait_ms) : key_(folder_key(folder)) {
    auto& held = held_folders();
    if (const auto found = held.find(key_); found != held.end()) {
        ++found->second.depth;
        return;
    }
    make_folder(key_);
    HeldFolder entry;
    QString reason;
    switch (lock_file_within(log_folder_lock_file(key_), entry.lock, wait_ms, reason)) {
    case LockAttempt::taken:
        break;
    case LockAttempt::busy:
        throw LogStoreError(QStringLiteral("Log folder busy: another Pellomar is saving to it"));
    case LockAttempt::obstructed:
        // Short enough for the status line, and says what to do: nothing saves until it goes.
        throw LogStoreError(
            QStringLiteral("%1 in the log folder is %2: remove it").arg(LOCK_FILE_NAME, reason));
    case LockAttempt::failed:
        throw LogStoreError(reason);
    }
    entry.depth = 1;
    held.emplace(key_, std::move(entry));
}

LogFolderLock::~LogFolderLock() {
    auto& held = held_folders();
    const auto found = held.find(key_);
    // Depth 2 falls to 1 and keeps the lock. The map is per thread, so the holder must end in the
    // thread that made it.
    if (found != held.end() && --found->second.depth == 0)
        held.erase(found);
}

} // namespace pellomar
