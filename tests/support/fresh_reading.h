// The program's own readings of totals and counts (log_cache.h), each through a cache of its
// own as at start-up, for tests that pin their values.
#pragma once

#include "log_cache.h"

#include <QString>

namespace pellomar::test {

inline qint64 fresh_total(const QString& path) {
    LogCache cache;
    return calculate_total(path, cache);
}

inline qint64 fresh_total_all_logs(const QString& log_folder) {
    LogCache cache;
    return calculate_total_all_logs(log_folder, cache);
}

inline LogCounts fresh_counts(const QString& log_folder) {
    LogCache cache;
    return count_logs_and_sessions(log_folder, cache);
}

} // namespace pellomar::test
