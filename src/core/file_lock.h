// An exclusive lock on a file of Pellomar's own, held through an open handle: flock on Linux,
// LockFileEx on Windows. The system drops it when the handle closes or its process dies, so a
// crash never leaves a lock behind; and it lives in the open handle, never in the file's bytes,
// so a copy of the file (a folder synced from another computer) carries none.
#pragma once

#include <QString>
#include <QtGlobal>

namespace pellomar {

enum class LockAttempt {
    taken,      // this handle holds the lock now
    busy,       // another handle holds it
    obstructed, // something else has the file's name; reason says what ("a folder", "a link")
    failed,     // the file cannot be opened or locked; reason says why
};

class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return handle_ != NO_HANDLE; }
    void release();

  private:
    friend LockAttempt try_lock_file(const QString&, FileLock&, QString&);
    static constexpr qintptr NO_HANDLE = -1;
    qintptr handle_ = NO_HANDLE;
};

// One try for the lock of the file at path, which is made (empty) when missing and is never
// written to or removed. A link or anything else that is not a regular file is refused as an
// obstruction ("a folder", "a pipe", "a link" or "not a regular file"), never followed or
// replaced, and opening never waits on a pipe. Where the file system keeps no locks at all, the
// lock counts as taken: the lock only keeps Pellomar's own saves apart, and refusing every save
// there would cost more than it guards.
LockAttempt try_lock_file(const QString& path, FileLock& lock, QString& reason);

// Tries again every few milliseconds while another handle holds the lock, for up to wait_ms.
LockAttempt lock_file_within(const QString& path, FileLock& lock, int wait_ms, QString& reason);

} // namespace pellomar
