/*
 * Takes the lock with flock on a descriptor opened for that alone. An attempt first drops whatever
 * the FileLock held, then opens the file, checks its type and asks for the lock without waiting.
 * Only a taken lock leaves the descriptor in handle_; the other ways out close what they opened.
 */
#include "file_lock.h"
#include "system_calls.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellomar {

namespace {
QString not_a_lock_file(const QString& path) {
    return QStringLiteral("%1 is not a regular file").arg(path);
}
} // namespace

void FileLock::release() {
    if (handle_ == NO_HANDLE)
        return;
    // Closing the only descriptor of the open file is what drops the lock.
    ::close(int(handle_));
    handle_ = NO_HANDLE;
}

LockAttempt try_lock_file(const QString& path, FileLock& lock, QString& reason) {
    lock.release();
    // Read access is all flock needs, so a lock file left read-only still serves.
    const int fd = retry_on_interrupt([&] {
        return ::open(QFile::encodeName(path).constData(),
                      O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the path's last part is a link.
        reason = errno == ELOOP ? not_a_lock_file(path) : errno_reason(errno);
        return LockAttempt::failed;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        reason = stated ? not_a_lock_file(path) : errno_reason(errno);
        ::close(fd);
        return LockAttempt::failed;
    }
    if (retry_on_interrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        // Saved before close can change errno.
        const int error = errno;
        // Without lock support the descriptor is kept as if locked, so held() is true and
        // release() still closes it.
        if (error != ENOLCK && error != EOPNOTSUPP && error != ENOTSUP) {
            ::close(fd);
            if (error == EWOULDBLOCK)
                return LockAttempt::busy;
            reason = errno_reason(error);
            return LockAttempt::failed;
        }
    }
    lock.handle_ = fd;
    return LockAttempt::taken;
}

} // namespace pellomar
