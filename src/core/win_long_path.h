// Windows only: the long form of a path ("\\?\C:\..."), as Qt's own file calls use, so that a
// log name of 75 characters inside a deep profile folder passes the 260 characters of MAX_PATH.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <string>

namespace pellomar {

inline std::wstring windows_long_path(const QString& path) {
    const QString native =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.startsWith(QLatin1String("\\\\")))
        return (QLatin1String("\\\\?\\UNC\\") + native.sliced(2)).toStdWString();
    return (QLatin1String("\\\\?\\") + native).toStdWString();
}

} // namespace pellomar
