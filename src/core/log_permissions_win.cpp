/*
 * Changes the write flags through Qt in three steps, existence check, read and set; a failed check
 * or set throws.
 */
#include "log_permissions.h"
#include "log_store_error.h"

#include <QFile>
#include <QFileInfo>

namespace pellomar {

namespace {

constexpr QFileDevice::Permissions WRITE_BITS = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther;

} // namespace

void change_write_permission(const QString& path, bool writable) {
    // QFile::permissions has no error result of its own, so a missing file must be stopped before
    // its flags are read.
    if (!QFileInfo::exists(path))
        throw LogStoreError(QStringLiteral("No such file or directory"));
    const QFileDevice::Permissions now = QFile::permissions(path);
    QFile file(path);
    if (!file.setPermissions(writable ? now | QFileDevice::WriteOwner : now & ~WRITE_BITS))
        throw LogStoreError(file.errorString());
}

} // namespace pellomar
