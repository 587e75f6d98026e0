#include "block_reader.h"
#include "log_store_error.h"
#include "win_long_path.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <io.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar::log_bytes {

namespace {

// As a save's rename is retried: a scanner or sync client often holds a file for a moment
// just after it changed.
constexpr int OPEN_ATTEMPTS = 5;
constexpr unsigned long FIRST_RETRY_DELAY_MS = 20;

// Shared for everything, so that reading a log never stands in the way of its next save.
HANDLE open_for_reading(const QString& path, DWORD& error) {
    const std::wstring native = windows_long_path(path);
    unsigned long delay_ms = FIRST_RETRY_DELAY_MS;
    for (int attempt = 1;; ++attempt) {
        const HANDLE handle = ::CreateFileW(native.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        error = ::GetLastError();
        // Another program opened it without sharing it for reading.
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) ||
            attempt >= OPEN_ATTEMPTS)
            return INVALID_HANDLE_VALUE;
        QThread::msleep(delay_ms);
        delay_ms *= 2;
    }
}

} // namespace

bool open_regular_file(QFile& file, const QString& path, bool missing_ok) {
    file.close();
    file.setFileName(path);
    DWORD error = 0;
    const HANDLE handle = open_for_reading(path, error);
    if (handle == INVALID_HANDLE_VALUE) {
        if (missing_ok && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
            return false;
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            throw LogStoreError(
                QStringLiteral("%1 is open in another program").arg(QFileInfo(path).fileName()));
        throw LogStoreError(qt_error_string(int(error)));
    }
    // Pipes live apart from the file system here, so none can be swapped in for a log; the
    // handle is still asked, for a device opened by its name.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw LogStoreError(QStringLiteral("Not a regular file"));
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        ::CloseHandle(handle);
        throw LogStoreError(QStringLiteral("Too many open files"));
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        throw LogStoreError(file.errorString());
    }
    return true;
}

} // namespace pellomar::log_bytes
