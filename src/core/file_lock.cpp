/*
 * Moves a lock's ownership from one FileLock to another and waits for a busy lock by polling
 * try_lock_file, which each platform supplies.
 */
#include "file_lock.h"

#include <QDeadlineTimer>
#include <QThread>
#include <utility>

namespace pellomar {

namespace {
constexpr unsigned long RETRY_MS = 10;
} // namespace

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, NO_HANDLE)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, NO_HANDLE);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

LockAttempt lock_file_within(const QString& path, FileLock& lock, int wait_ms, QString& reason) {
    const QDeadlineTimer deadline(wait_ms);
    for (;;) {
        const LockAttempt attempt = try_lock_file(path, lock, reason);
        // Checked after the try, so a wait_ms of 0 still makes one attempt; a failure is returned
        // at once, not retried.
        if (attempt != LockAttempt::busy || deadline.hasExpired())
            return attempt;
        QThread::msleep(RETRY_MS);
    }
}

} // namespace pellomar
