#include "file_lock.h"
#include "win_long_path.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar {

namespace {
HANDLE as_handle(qintptr handle) {
    return reinterpret_cast<HANDLE>(handle);
}

QString kind_of(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QStringLiteral("a link");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return QStringLiteral("a folder");
    return QStringLiteral("not a regular file");
}
} // namespace

void FileLock::release() {
    if (handle_ == NO_HANDLE)
        return;
    // Closing the handle is what drops the lock.
    ::CloseHandle(as_handle(handle_));
    handle_ = NO_HANDLE;
}

LockAttempt try_lock_file(const QString& path, FileLock& lock, QString& reason) {
    lock.release();
    const std::wstring native = windows_long_path(path);
    // Shared for everything, so that the lock file never stands in anybody's way; a reparse
    // point (a link) is opened as itself, never followed.
    const HANDLE handle = ::CreateFileW(
        native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file at all: its attributes say what is in the way.
        const DWORD attributes = ::GetFileAttributesW(native.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            reason = kind_of(attributes);
            return LockAttempt::obstructed;
        }
        reason = qt_error_string(int(error));
        return LockAttempt::failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        reason = qt_error_string(int(::GetLastError()));
        ::CloseHandle(handle);
        return LockAttempt::failed;
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        reason = kind_of(info.dwFileAttributes);
        ::CloseHandle(handle);
        return LockAttempt::obstructed;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
            lock.handle_ = reinterpret_cast<qintptr>(handle);
            return LockAttempt::taken;
        }
        ::CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return LockAttempt::busy;
        reason = qt_error_string(int(error));
        return LockAttempt::failed;
    }
    lock.handle_ = reinterpret_cast<qintptr>(handle);
    return LockAttempt::taken;
}

} // namespace pellomar
