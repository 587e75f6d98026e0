#include "copy_merge.h"

#include "conflict_copies.h"
#include "log_changes.h"
#include "log_store_error.h"
#include "statistics.h"

namespace pellomar {

LogChange plan_copy_merge(const QString& log_path, const QString& copy_path) {
    const FileContent log = current_content(log_path);
    const FileContent copy = current_content(copy_path);
    if (!log || !copy)
        throw FileChangedError(!log ? log_path : copy_path);
    // The log first: a failure after it leaves the copy beside a log that holds its lines,
    // which the union reads once.
    return LogChange{
        {{log_path, log, log_with_lines_added(*log, missing_session_lines(*log, *copy))},
         {copy_path, copy, std::nullopt}}};
}

CopiesMerged merge_conflict_copies(const QString& record_path, const QString& log_path,
                                   const ChangeStepHook& hook) {
    CopiesMerged merged;
    // The copies as the rule finds them now: a file that stopped sharing a line is no copy.
    for (const QString& copy : log_versions_of(log_path).copies) {
        try {
            const LogChange change = plan_copy_merge(log_path, copy);
            const QString warning = apply_log_change(record_path, change, hook);
            if (merged.warning.isEmpty())
                merged.warning = warning;
            merged.changes.push_back(change);
        } catch (const LogStoreError& error) {
            merged.failure = error.reason();
            break;
        }
    }
    return merged;
}

} // namespace pellomar
