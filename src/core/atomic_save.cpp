#include "atomic_save.h"

#include "log_store_error.h"
#include "system_calls.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "win_long_path.h"

#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pellomar {

namespace {

#ifdef Q_OS_WIN
constexpr int RENAME_ATTEMPTS = 5;
#else
constexpr int RENAME_ATTEMPTS = 1;
#endif
constexpr unsigned long FIRST_RETRY_DELAY_MS = 20;

const QString MARKER = QStringLiteral(".pellomar-save-");
const QString RANDOM_PART = QStringLiteral("XXXXXX");
// File names are limited to 255 bytes (Linux) or UTF-16 units (Windows); the copy of the
// target's name inside the temporary name is cut so that marker and random part still fit.
constexpr qsizetype NAME_BUDGET_BYTES = 255 - 1 - 15 - 6;

bool sync_to_disk(QFileDevice& file) {
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return retry_on_interrupt([&] { return ::fsync(file.handle()); }) == 0;
#endif
}

// Qt 6.4 can report success after a short write: each step is checked on its own. A write
// cut short by a filling disk reports no error of its own; the rest is written again so that
// the next call names the reason ("No space left on device").
bool write_and_sync(QFileDevice& file, QByteArrayView content, QString& reason) {
    for (qsizetype done = 0; done < content.size();) {
        const qint64 written = file.write(content.data() + done, content.size() - done);
        if (written <= 0) {
            reason = file.errorString();
            return false;
        }
        done += written;
    }
    if (!file.flush()) {
        reason = file.errorString();
        return false;
    }
    if (!sync_to_disk(file)) {
        reason = errno_reason(errno);
        return false;
    }
    return true;
}

#ifndef Q_OS_WIN
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}
#endif

// The mode the new file must carry before it takes the old one's place: the old file's, so a
// save never changes who may read a log; a new file's for a link or a missing file; without
// the write bits when it is to be read-only. Refuses to replace anything that is neither a
// regular file nor a link, and a file whose permissions cannot be read.
struct Target {
#ifdef Q_OS_WIN
    // The old file's read-only attribute: Windows refuses to replace such a file, so it goes
    // just before the rename and comes back if the rename fails.
    bool read_only = false;
#else
    mode_t mode = 0;
#endif
};

Target inspect_target(const QString& path, FinalAccess access) {
    Target target;
#ifdef Q_OS_WIN
    Q_UNUSED(access);
    const std::wstring native = windows_long_path(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            throw LogStoreError(qt_error_string(int(error)));
        return target;
    }
    // A link is replaced, never written through: its own attribute does not matter.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return target;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        throw LogStoreError(QStringLiteral("Not a regular file"));
    target.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (retry_on_interrupt([&] { return ::lstat(native.constData(), &st); }) != 0) {
        if (errno != ENOENT)
            throw LogStoreError(errno_reason(errno));
        target.mode = new_file_mode();
    } else if (S_ISLNK(st.st_mode)) {
        // A link becomes a new regular file; its target's bits are somebody else's.
        target.mode = new_file_mode();
    } else if (S_ISREG(st.st_mode)) {
        target.mode = st.st_mode & 07777;
    } else {
        throw LogStoreError(QStringLiteral("Not a regular file"));
    }
    if (access == FinalAccess::read_only)
        target.mode &= ~mode_t(0222);
#endif
    return target;
}

#ifdef Q_OS_WIN
// Only the read-only attribute changes, but for the hidden one that Wine reports for every
// name that begins with a dot: written back, it would stay with the file after the rename.
bool set_read_only_attribute(const QString& path, bool read_only) {
    const std::wstring native = windows_long_path(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD kept = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const DWORD wanted = read_only ? (kept | FILE_ATTRIBUTE_READONLY) : kept;
    return wanted == attributes || ::SetFileAttributesW(native.c_str(), wanted);
}
#endif

// A refused rename on Windows is usually another program holding the old file for a moment.
bool rename_over(const QString& from, const QString& to, bool& refused, QString& reason) {
#ifdef Q_OS_WIN
    const std::wstring source = windows_long_path(from);
    const std::wstring target = windows_long_path(to);
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = ::GetLastError();
    refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
              error == ERROR_LOCK_VIOLATION;
    // Access is denied for a read-only file too, and that is no other program's doing.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (refused && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY))
        reason = QStringLiteral("%1 is open in another program").arg(QFileInfo(to).fileName());
    else
        reason = qt_error_string(int(error));
    return false;
#else
    refused = false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (retry_on_interrupt([&] { return ::rename(source.constData(), target.constData()); }) == 0)
        return true;
    reason = errno_reason(errno);
    return false;
#endif
}

// Without this a power cut right after the rename can bring the old file back. Windows
// writes the rename through already (MOVEFILE_WRITE_THROUGH).
bool sync_folder(const QString& folder, QString& reason) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(reason);
    return true;
#else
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
#endif
}

void remove_temporary(const QString& temporary) {
#ifdef Q_OS_WIN
    // A read-only file cannot be deleted there.
    set_read_only_attribute(temporary, false);
#endif
    QFile::remove(temporary);
}

// The target's name as far as it fits, cut between characters.
QString name_within_budget(const QString& file_name) {
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < file_name.size();) {
        const qsizetype next =
            i + (file_name[i].isHighSurrogate() && i + 1 < file_name.size() ? 2 : 1);
        bytes += file_name.sliced(i, next - i).toUtf8().size();
        if (bytes > NAME_BUDGET_BYTES)
            break;
        end = i = next;
    }
    return file_name.first(end);
}

} // namespace

void make_folder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    std::error_code error;
    std::filesystem::create_directories(folder.toStdU16String(), error);
    if (error || !QFileInfo(folder).isDir())
        throw LogStoreError(
            QStringLiteral("Folder %1 not created: %2")
                .arg(QFileInfo(folder).fileName(), error ? QString::fromStdString(error.message())
                                                         : QStringLiteral("Not a folder")));
}

QString temporary_name_prefix(const QString& file_name) {
    return QLatin1Char('.') + name_within_budget(file_name) + MARKER;
}

bool is_save_leftover(const QString& file_name, const QString& candidate) {
    const QString prefix = temporary_name_prefix(file_name);
    if (candidate.size() != prefix.size() + RANDOM_PART.size() || !candidate.startsWith(prefix))
        return false;
    for (const QChar c : candidate.sliced(prefix.size())) {
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) &&
            !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

void remove_save_leftovers(const QString& path) {
    const QFileInfo target(path);
    const QString name = target.fileName();
    // A listing, not a name filter: a log name may hold the filter's own "[" and "]".
    QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (is_save_leftover(name, it.fileName()))
            remove_temporary(it.filePath());
    }
}

void save_file_atomically(const QString& path, QByteArrayView content, FinalAccess access) {
    const QFileInfo info(path);
    make_folder(info.absolutePath());
    const Target target = inspect_target(path, access);
    remove_save_leftovers(path);

    QString temporary;
    QString reason;
    {
        QTemporaryFile file(info.absolutePath() + QLatin1Char('/') +
                            temporary_name_prefix(info.fileName()) + RANDOM_PART);
        if (!file.open())
            throw LogStoreError(file.errorString());
#ifndef Q_OS_WIN
        // Before the rename, so a failure leaves the old file and its bits as they were, and a
        // crash after it leaves the new file as protected as it is meant to be.
        if (retry_on_interrupt([&] { return ::fchmod(file.handle(), target.mode); }) != 0)
            throw LogStoreError(errno_reason(errno));
#endif
        if (!write_and_sync(file, content, reason))
            throw LogStoreError(reason);
        file.setAutoRemove(false);
        temporary = file.fileName();
        // QTemporaryFile's close() only rewinds; its handle goes with the object, and Windows
        // refuses to rename a file that is still open.
    }
#ifdef Q_OS_WIN
    // Windows refuses to replace a read-only file: the old one's attribute goes only now, just
    // before the rename, and comes back when the rename fails.
    const bool read_only = access == FinalAccess::read_only || target.read_only;
    if (!set_read_only_attribute(temporary, read_only) ||
        (target.read_only && !set_read_only_attribute(path, false))) {
        reason = qt_error_string(int(::GetLastError()));
        remove_temporary(temporary);
        throw LogStoreError(reason);
    }
#endif

    unsigned long delay_ms = FIRST_RETRY_DELAY_MS;
    for (int attempt = 1;; ++attempt) {
        bool refused = false;
        if (rename_over(temporary, path, refused, reason))
            break;
        if (!refused || attempt >= RENAME_ATTEMPTS) {
            remove_temporary(temporary);
#ifdef Q_OS_WIN
            if (target.read_only)
                set_read_only_attribute(path, true);
#endif
            throw LogStoreError(reason);
        }
        QThread::msleep(delay_ms);
        delay_ms *= 2;
    }

    if (!sync_folder(info.absolutePath(), reason))
        throw FolderNotSyncedError(QStringLiteral("Folder not synced: ") + reason);
}

} // namespace pellomar
