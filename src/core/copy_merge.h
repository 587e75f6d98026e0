// MERGE of a log's conflict copies: each copy's session lines that the log lacks put into the
// log at their places by start, one total line, and the copy removed, as one two-file change
// (two_log_change.h) per copy, so a kill leaves either the old files or the merged ones and
// each change can be undone. Only files that are copies of the log by the rule of
// conflict_copies.h at the moment of the merge are ever touched.
#pragma once

#include "two_log_change.h"

#include <QString>
#include <vector>

namespace pellomar {

// The log with the copy's missing session lines added, then the copy gone. Throws
// LogStoreError when either cannot be read.
LogChange plan_copy_merge(const QString& log_path, const QString& copy_path);

struct CopiesMerged {
    // The changes made, one per copy, in their order: an undo takes them back last first.
    std::vector<LogChange> changes;
    // Why the merge stopped before the last copy; empty when it did not.
    QString failure;
    // A change is in place but its folder could not be synced: why.
    QString warning;
};

// Merges every copy the log at log_path has now, one after the other, each through the intent
// record at record_path. A copy that fails stops the merge: those merged stay merged, the rest
// stay copies, read with the log as before.
CopiesMerged merge_conflict_copies(const QString& record_path, const QString& log_path,
                                   const ChangeStepHook& hook = {});

} // namespace pellomar
