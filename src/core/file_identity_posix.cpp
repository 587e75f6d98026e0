#include "file_identity.h"
#include "file_name_text.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellomar {

namespace {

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

} // namespace

std::optional<FileIdentity> file_identity(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identity_of_stat(st);
}

std::optional<FileIdentity> file_identity(const QFile& file) {
    const int fd = file.handle();
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identity_of_stat(st);
}

OpenFolder::OpenFolder(const QString& path) : prefix_(path + QLatin1Char('/')) {
    if (!path.isEmpty())
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FileIdentity> OpenFolder::identity(const QString& path) const {
    if (fd_ >= 0 && path.startsWith(prefix_) &&
        path.indexOf(QLatin1Char('/'), prefix_.size()) < 0) {
        struct stat st;
        if (::fstatat(fd_, QFile::encodeName(path.sliced(prefix_.size())).constData(), &st, 0) != 0)
            return std::nullopt;
        return identity_of_stat(st);
    }
    return file_identity(path);
}

std::optional<std::vector<IdentifiedFile>> regular_files_in(const QString& folder,
                                                            QLatin1String suffix) {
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
}

} // namespace pellomar
