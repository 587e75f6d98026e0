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

QString kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    return QStringLiteral("not a regular file");
}

// What stands at the name when the open failed: something that is no regular file, or
// nothing of the kind (the system's reason stands then).
bool describe_obstruction(const QString& path, QString& reason) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return false;
    reason = kind_of(st.st_mode);
    return true;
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
        const int error = errno;
        if (describe_obstruction(path, reason))
            return LockAttempt::obstructed;
        reason = errno_reason(error);
        return LockAttempt::failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = errno_reason(errno);
        ::close(fd);
        return LockAttempt::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = kind_of(st.st_mode);
        ::close(fd);
        return LockAttempt::obstructed;
    }
    if (retry_on_interrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        const int error = errno;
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
