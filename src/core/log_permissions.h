// The write permission of a log, taken away or given back with every other bit as it was: the
// read-only attribute on Windows, the write bits on POSIX. One half per platform.
#pragma once

#include <QString>

namespace pellomar {

// Bits that cannot be read are a failure, never a value to compute new bits from. Throws
// LogStoreError.
void change_write_permission(const QString& path, bool writable);

} // namespace pellomar
