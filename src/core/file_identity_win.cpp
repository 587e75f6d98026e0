// FILE_BASIC_INFO and GetFileInformationByHandleEx came with Vista.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif

#include "file_identity.h"
#include "win_long_path.h"

#include <QFile>
#include <io.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar {

namespace {

// FILETIME counts 100 ns steps from 1601.
constexpr qint64 EPOCH_IN_FILETIME = 116444736000000000LL;

qint64 filetime_ns(qint64 ticks) {
    return (ticks - EPOCH_IN_FILETIME) * 100;
}

std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(handle) != FILE_TYPE_DISK)
        return std::nullopt;
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    id.file = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    id.modified_ns = filetime_ns(qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                        info.ftLastWriteTime.dwLowDateTime));
    // The change time also moves on a rename over the file or a change of its attributes.
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        id.changed_ns = filetime_ns(basic.ChangeTime.QuadPart);
    return id;
}

} // namespace

std::optional<FileIdentity> file_identity(const QString& path) {
    // Attributes only: no sharing violation with a writer, and links are followed. The long
    // form, as a plain path stops at 260 characters.
    const std::wstring native = windows_long_path(path);
    const HANDLE handle = CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> id = identity_of_handle(handle);
    CloseHandle(handle);
    return id;
}

std::optional<FileIdentity> file_identity(const QFile& file) {
    const int fd = file.handle();
    if (fd < 0)
        return std::nullopt;
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

// No folder handle to ask relative to here: every question goes by full path.
OpenFolder::OpenFolder(const QString& path) : prefix_(path + QLatin1Char('/')) {}

OpenFolder::~OpenFolder() = default;

std::optional<FileIdentity> OpenFolder::identity(const QString& path) const {
    return file_identity(path);
}

// The ordinary listing serves here.
std::optional<std::vector<IdentifiedFile>> regular_files_in(const QString&, QLatin1String) {
    return std::nullopt;
}

} // namespace pellomar
