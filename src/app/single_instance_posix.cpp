#include "instance_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace pellomar {

// The user's runtime folder (XDG_RUNTIME_DIR), which the system empties at logout, where there
// is one; else Qt's default, the system's temporary folder.
QString instance_socket_path(const QString& name) {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QFileInfo(runtime).isAbsolute() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return name;
}

bool free_socket_name(const QString& name) {
    const QString path = QFileInfo(name).isAbsolute() ? name : QDir::temp().filePath(name);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISSOCK(st.st_mode) && ::unlink(native.constData()) == 0;
}

} // namespace pellomar
