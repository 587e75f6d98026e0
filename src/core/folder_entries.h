// The names in a folder as the system lists them, one twin per platform
// (folder_entries_posix.cpp, folder_entries_win.cpp): on Windows in the long form, since the
// C runtime's listing stops at MAX_PATH's 260 characters and would drop the logs of a deep
// folder without a word.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pellomar {

// The names that wanted takes among the regular files (or links to them) in the folder, each
// decoded as any other reader opens it; a name that cannot be decoded is no file of ours and
// stays out. wanted is asked first, so only the names it takes cost a look at the file. Folders,
// broken links, pipes and devices stay out too. False with the system's reason when the
// folder cannot be listed to its end: a failure, never an empty folder.
bool regular_file_names(const QString& folder, const std::function<bool(const QString&)>& wanted,
                        QStringList& names, QString& reason);

// The name of the file at path as its folder lists it: where names ignore letter case
// (Windows), the spelling the file has, whatever the path's; elsewhere, and when there is no
// such file, the path's own.
QString file_name_as_listed(const QString& path);

} // namespace pellomar
