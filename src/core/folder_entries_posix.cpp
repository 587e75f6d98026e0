/*
 * Walks the folder with a std::filesystem iterator that reports through error codes instead of
 * exceptions, and keeps a name once it decodes, wanted takes it and it leads to a regular file.
 */
#include "file_name_text.h"
#include "folder_entries.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace pellomar {

bool regular_file_names(const QString& folder, const std::function<bool(const QString&)>& wanted,
                        QStringList& names, QString& reason) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder.toStdU16String(), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::optional<QString> name = file_name_from_bytes(it->path().filename().native());
        std::error_code type_error;
        // is_regular_file follows links; its own type_error keeps one broken link from ending the
        // whole listing.
        if (name && wanted(*name) && it->is_regular_file(type_error))
            names.append(*name);
    }
    if (error)
        reason = QString::fromStdString(error.message());
    return !error;
}

// Names here keep their letter case: the path names the file as it is listed.
QString file_name_as_listed(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace pellomar
