/*
 * Reads the file's mode with stat and sets a changed copy with chmod; either call failing throws
 * the system's reason.
 */
#include "log_permissions.h"
#include "log_store_error.h"
#include "system_calls.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace pellomar {

void change_write_permission(const QString& path, bool writable) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (retry_on_interrupt([&] { return ::stat(native.constData(), &st); }) != 0)
        throw LogStoreError(errno_reason(errno));
    const mode_t now = st.st_mode & 07777;
    // Giving back adds the owner's bit alone, taking away clears all three: 0664 becomes 0444,
    // then 0644.
    const mode_t wanted = writable ? (now | S_IWUSR) : (now & ~mode_t(0222));
    if (retry_on_interrupt([&] { return ::chmod(native.constData(), wanted); }) != 0)
        throw LogStoreError(errno_reason(errno));
}

} // namespace pellomar
