#include "block_reader.h"
#include "log_store_error.h"
#include "system_calls.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellomar::log_bytes {

bool open_regular_file(QFile& file, const QString& path, bool missing_ok) {
    file.close();
    file.setFileName(path);
    const int fd = retry_on_interrupt([&] {
        return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    if (fd < 0) {
        if (missing_ok && errno == ENOENT)
            return false;
        throw LogStoreError(errno_reason(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw LogStoreError(errno_reason(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw LogStoreError(S_ISDIR(st.st_mode) ? errno_reason(EISDIR)
                                                : QStringLiteral("Not a regular file"));
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing later meets it.
    // It is the only status flag the open set, so clearing all needs no question first.
    if (::fcntl(fd, F_SETFL, 0) == -1) {
        const int error = errno;
        ::close(fd);
        throw LogStoreError(errno_reason(error));
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw LogStoreError(file.errorString());
    }
    return true;
}

} // namespace pellomar::log_bytes
