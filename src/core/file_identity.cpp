// FILE_BASIC_INFO and GetFileInformationByHandleEx came with Vista.
#if defined(_WIN32) && (!defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600)
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif

#include "file_identity.h"

#include "file_name_text.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pellomar {

namespace {

#ifdef Q_OS_WIN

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

#else

std::optional<FileIdentity> identity_of_stat(const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.file = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modified_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed_ns = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

#endif

} // namespace

std::optional<FileIdentity> file_identity(const QString& path) {
#ifdef Q_OS_WIN
    // Attributes only: no sharing violation with a writer, and links are followed.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                    FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> id = identity_of_handle(handle);
    CloseHandle(handle);
    return id;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identity_of_stat(st);
#endif
}

std::optional<FileIdentity> file_identity(const QFile& file) {
    const int fd = file.handle();
    if (fd < 0)
        return std::nullopt;
#ifdef Q_OS_WIN
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identity_of_stat(st);
#endif
}

OpenFolder::OpenFolder(const QString& path) : prefix_(path + QLatin1Char('/')) {
#ifndef Q_OS_WIN
    if (!path.isEmpty())
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

OpenFolder::~OpenFolder() {
#ifndef Q_OS_WIN
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

std::optional<FileIdentity> OpenFolder::identity(const QString& path) const {
#ifndef Q_OS_WIN
    if (fd_ >= 0 && path.startsWith(prefix_) &&
        path.indexOf(QLatin1Char('/'), prefix_.size()) < 0) {
        struct stat st;
        if (::fstatat(fd_, QFile::encodeName(path.sliced(prefix_.size())).constData(), &st, 0) != 0)
            return std::nullopt;
        return identity_of_stat(st);
    }
#endif
    return file_identity(path);
}

std::optional<std::vector<IdentifiedFile>> regular_files_in(const QString& folder,
                                                            QLatin1String suffix) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(suffix);
    return std::nullopt;
#else
    DIR* const dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    std::vector<IdentifiedFile> files;
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        // The same names as the ordinary listing: one that is not UTF-8 is no log.
        const std::optional<QString> text = file_name_from_bytes(entry->d_name);
        if (!text || !text->endsWith(suffix, Qt::CaseSensitive))
            continue;
        const QString& name = *text;
        // Asked under the decoded name, as any other reader opens it.
        struct stat st;
        // One that is gone meanwhile, or a link to nothing or to itself, is no regular file to
        // any reader either. Any other failure to ask is no answer: the caller lists the folder
        // the ordinary way, rather than count a log that is there as missing.
        if (::fstatat(::dirfd(dir), QFile::encodeName(name).constData(), &st, 0) != 0) {
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
                continue;
            failed = true;
            break;
        }
        if (std::optional<FileIdentity> identity = identity_of_stat(st))
            files.push_back({prefix + name, identity});
    }
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    return files;
#endif
}

qint64 file_system_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace pellomar
