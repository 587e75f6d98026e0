/*
 * Lists a folder through the Win32 find calls, with names decoded by the shared UTF-16 rule. The
 * attributes that come with an entry settle plain files and folders without opening them; a link
 * alone needs file_identity. The same search, given a path without wildcards, finds the spelling
 * stored on disk.
 */
#include "file_identity.h"
#include "file_name_text.h"
#include "folder_entries.h"
#include "win_long_path.h"

#include <QFileInfo>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar {

bool regular_file_names(const QString& folder, const std::function<bool(const QString&)>& wanted,
                        QStringList& names, QString& reason) {
    const std::wstring pattern = windows_long_path(folder) + L"\\*";
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A drive's root may hold nothing at all, not even "." and "..".
        if (error == ERROR_FILE_NOT_FOUND)
            return true;
        reason = qt_error_string(int(error));
        return false;
    }
    // Avoids a doubled slash: "C:/" stays as it is, "C:/logs" becomes "C:/logs/".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    DWORD error = ERROR_NO_MORE_FILES;
    do {
        const DWORD attributes = entry.dwFileAttributes;
        // Tested before the name is decoded, so wanted is never asked about a folder or device.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            continue;
        const std::optional<QString> name =
            file_name_from_utf16(QString::fromWCharArray(entry.cFileName));
        if (!name || !wanted(*name))
            continue;
        // A link counts by what it leads to: a regular file, not a folder nor nothing.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !file_identity(prefix + *name))
            continue;
        names.append(*name);
    } while (::FindNextFileW(find, &entry) || (error = ::GetLastError()) != ERROR_NO_MORE_FILES);
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        reason = qt_error_string(int(error));
        return false;
    }
    return true;
}

// A path ending in "LOG.txt" gives "Log.txt" when the folder lists it so, because the answer comes
// from the found entry. A failed search or a listed name that does not decode gives the path's own
// spelling.
QString file_name_as_listed(const QString& path) {
    const QString own = QFileInfo(path).fileName();
    // No wildcard can be in a log's name, so the search names one file at most.
    if (own.contains(QLatin1Char('*')) || own.contains(QLatin1Char('?')))
        return own;
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileExW(windows_long_path(path).c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return own;
    ::FindClose(find);
    return file_name_from_utf16(QString::fromWCharArray(entry.cFileName)).value_or(own);
}

} // namespace pellomar
