#include "atomic_save_platform.h"
#include "log_store_error.h"
#include "system_calls.h"
#include "win_long_path.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <io.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar::save_system {

namespace {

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

} // namespace

// A scanner or sync client often holds a file for a moment just after it changed.
int rename_attempts() {
    return 5;
}

Target inspect_target(const QString& path, FinalAccess) {
    Target target;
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
    return target;
}

// In the long form, parents first: std::filesystem's calls take a plain path, which MAX_PATH
// caps at 260 characters.
bool create_folders(const QString& folder, QString& reason) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(clean);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (parent != clean && !create_folders(parent, reason))
        return false;
    const std::wstring native = windows_long_path(clean);
    if (::CreateDirectoryW(native.c_str(), nullptr))
        return true;
    const DWORD error = ::GetLastError();
    // Made meanwhile by somebody else: as good as made here, if it is a folder.
    if (error == ERROR_ALREADY_EXISTS && QFileInfo(clean).isDir())
        return true;
    reason = qt_error_string(int(error));
    return false;
}

void protect_open_temporary(QFileDevice&, const Target&) {}

bool sync_to_disk(QFileDevice& file, QString& reason) {
    if (::_commit(file.handle()) == 0)
        return true;
    reason = errno_reason(errno);
    return false;
}

// Windows refuses to replace a read-only file: the old one's attribute goes only now, just
// before the rename, and comes back when the rename fails.
void prepare_rename(const QString& temporary, const QString& path, const Target& target,
                    FinalAccess access) {
    const bool read_only = access == FinalAccess::read_only || target.read_only;
    if (!set_read_only_attribute(temporary, read_only) ||
        (target.read_only && !set_read_only_attribute(path, false))) {
        const QString reason = qt_error_string(int(::GetLastError()));
        remove_temporary(temporary);
        throw LogStoreError(reason);
    }
}

bool rename_over(const QString& from, const QString& to, bool& refused, QString& reason) {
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
}

Swap swap_in(const QString& temporary, const QString& path,
             const std::optional<FileIdentity>& expected, bool& refused, QString& reason) {
    refused = false;
    if (!expected) {
        const std::wstring source = windows_long_path(temporary);
        const std::wstring target = windows_long_path(path);
        // Without MOVEFILE_REPLACE_EXISTING the rename refuses to replace what arrived since.
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return Swap::replaced;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return Swap::changed;
        refused = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        reason = qt_error_string(int(error));
        return Swap::failed;
    }
    // ReplaceFileW would compare the version it replaced, but it is two renames, and a save
    // ended between them left no log at its name at all.
    return checked_rename(temporary, path, expected, refused, reason);
}

void restore_target(const QString& path, const Target& target) {
    if (target.read_only)
        set_read_only_attribute(path, true);
}

// The rename was written through already (MOVEFILE_WRITE_THROUGH).
bool sync_folder(const QString&, QString&) {
    return true;
}

// A read-only file cannot be deleted there.
void remove_temporary(const QString& temporary) {
    set_read_only_attribute(temporary, false);
    QFile::remove(temporary);
}

} // namespace pellomar::save_system
