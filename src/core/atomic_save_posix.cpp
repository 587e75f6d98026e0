#include "atomic_save_platform.h"
#include "log_store_error.h"
#include "system_calls.h"

#include <QFile>
#include <QFileDevice>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pellomar::save_system {

namespace {

mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

} // namespace

int rename_attempts() {
    return 1;
}

// The old file's bits, so a save never changes who may read a log; a new file's for a link or
// a missing file; without the write bits when it is to be read-only.
Target inspect_target(const QString& path, FinalAccess access) {
    Target target;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    mode_t mode = 0;
    if (retry_on_interrupt([&] { return ::lstat(native.constData(), &st); }) != 0) {
        if (errno != ENOENT)
            throw LogStoreError(errno_reason(errno));
        mode = new_file_mode();
    } else if (S_ISLNK(st.st_mode)) {
        // A link becomes a new regular file; its target's bits are somebody else's.
        mode = new_file_mode();
    } else if (S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        throw LogStoreError(QStringLiteral("Not a regular file"));
    }
    if (access == FinalAccess::read_only)
        mode &= ~mode_t(0222);
    target.mode = unsigned(mode);
    return target;
}

bool create_folders(const QString& folder, QString& reason) {
    std::error_code error;
    std::filesystem::create_directories(folder.toStdU16String(), error);
    if (error)
        reason = QString::fromStdString(error.message());
    return !error;
}

// Before the rename, so a failure leaves the old file and its bits as they were, and a crash
// after it leaves the new file as protected as it is meant to be.
void protect_open_temporary(QFileDevice& file, const Target& target) {
    if (retry_on_interrupt([&] { return ::fchmod(file.handle(), mode_t(target.mode)); }) != 0)
        throw LogStoreError(errno_reason(errno));
}

bool sync_to_disk(QFileDevice& file, QString& reason) {
    if (retry_on_interrupt([&] { return ::fsync(file.handle()); }) == 0)
        return true;
    reason = errno_reason(errno);
    return false;
}

void prepare_rename(const QString&, const QString&, const Target&, FinalAccess) {}

bool rename_over(const QString& from, const QString& to, bool& refused, QString& reason) {
    refused = false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (retry_on_interrupt([&] { return ::rename(source.constData(), target.constData()); }) == 0)
        return true;
    reason = errno_reason(errno);
    return false;
}

namespace {

// A file system without the swap (some FUSE and network ones) says so with one of these.
bool swap_unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool is_link(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

Swap swap_in(const QString& temporary, const QString& path,
             const std::optional<FileIdentity>& expected, bool& refused, QString& reason) {
    refused = false;
    const QByteArray source = QFile::encodeName(temporary);
    const QByteArray target = QFile::encodeName(path);
    // A link is replaced by the new file, and the link itself is no version of the log to
    // compare: its target was read.
    if (is_link(target))
        return checked_rename(temporary, path, expected, refused, reason);
    if (!expected) {
        // Nothing was there: only a rename that refuses to replace keeps what arrived since.
        if (retry_on_interrupt([&] {
                return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                                   RENAME_NOREPLACE);
            }) == 0)
            return Swap::replaced;
        if (errno == EEXIST)
            return Swap::changed;
        if (!swap_unsupported(errno)) {
            reason = errno_reason(errno);
            return Swap::failed;
        }
        return checked_rename(temporary, path, expected, refused, reason);
    }
    if (retry_on_interrupt([&] {
            return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                               RENAME_EXCHANGE);
        }) != 0) {
        if (errno == ENOENT)
            return Swap::changed;
        if (!swap_unsupported(errno)) {
            reason = errno_reason(errno);
            return Swap::failed;
        }
        return checked_rename(temporary, path, expected, refused, reason);
    }
    const std::optional<FileIdentity> swapped_out = file_identity(temporary);
    if (!swapped_out || !same_version(*swapped_out, *expected))
        return Swap::replaced_other;
    remove_temporary(temporary);
    return Swap::replaced;
}

void restore_target(const QString&, const Target&) {}

bool sync_folder(const QString& folder, QString& reason) {
    const QByteArray native = QFile::encodeName(folder);
    const int fd = retry_on_interrupt([&] {
        return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    });
    if (fd < 0) {
        reason = errno_reason(errno);
        return false;
    }
    const bool synced = retry_on_interrupt([&] { return ::fsync(fd); }) == 0;
    if (!synced)
        reason = errno_reason(errno);
    ::close(fd);
    return synced;
}

void remove_temporary(const QString& temporary) {
    QFile::remove(temporary);
}

} // namespace pellomar::save_system
