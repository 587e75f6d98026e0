// The text of a file name as every listing of the log folder reads it. A name whose units do
// not decode as UTF-8 (UTF-16 on Windows) and encode back to the same is no log anywhere: no
// path built from its text would reach the file again, so it could be counted but never read.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace pellomar {

// A name as the system's bytes (POSIX).
inline std::optional<QString> file_name_from_bytes(QByteArrayView bytes) {
    QString name = QString::fromUtf8(bytes);
    if (name.toUtf8() != bytes)
        return std::nullopt;
    return name;
}

// A name as UTF-16 units (Windows), where a lone surrogate is possible.
inline std::optional<QString> file_name_from_utf16(QStringView units) {
    QString name = units.toString();
    if (QString::fromUtf8(name.toUtf8()) != name)
        return std::nullopt;
    return name;
}

} // namespace pellomar
