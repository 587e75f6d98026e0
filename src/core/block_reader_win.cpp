#include "block_reader.h"
#include "log_store_error.h"

#include <QFile>
#include <QFileInfo>
#include <io.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar::log_bytes {

bool open_regular_file(QFile& file, const QString& path, bool missing_ok) {
    file.close();
    file.setFileName(path);
    // Pipes live apart from the file system here, so none can be swapped in for a log; the
    // handle is still asked, for a device opened by its name.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (missing_ok && !QFileInfo::exists(path))
            return false;
        throw LogStoreError(file.errorString());
    }
    if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()))) !=
        FILE_TYPE_DISK) {
        file.close();
        throw LogStoreError(QStringLiteral("Not a regular file"));
    }
    return true;
}

} // namespace pellomar::log_bytes
