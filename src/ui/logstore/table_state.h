// The session table's part of the application state.
#pragma once

#include "app_state.h"
#include "conflict_copies.h"
#include "saved_here.h"
#include "two_log_change.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAction;

namespace pellomar {

// One change made in this run, as an undo takes it back.
struct UndoableChange {
    QString done;     // its status message without the symbol: "Session moved from A to B"
    QString log_name; // the log whose total the main window then shows
    LogChange change;
    // A change of no file (the running session's note): takes it back, or returns false when
    // what it changed is gone (the session stopped since).
    std::function<bool()> undo_in_memory = {};
};

struct SessionTableState { // session_table, navigation
    // The entry's text of the last load of one log; empty while the table shows all logs.
    QString searched_log;
    // total_label shows the total of all logs as unknown; written by statistics_labels.
    bool total_of_all_logs_unknown = false;
    // The running session's log, or nothing while none runs: the session layer's answer,
    // handed down by the app, so that the table's handlers read none of the session's state.
    std::function<std::optional<QString>()> running_log;
    // The changes of this run, newest last (session_editing).
    std::vector<UndoableChange> changes;
    QAction* undo_action = nullptr;
    // The logs with conflict copies at the last reading of the whole folder (sync_conflicts).
    std::vector<LogVersions> with_copies;
    // The logs lacking sessions this computer saved, at the same reading.
    std::vector<VanishedSessions> vanished;
};

inline std::optional<QString> running_log(const App& app) {
    return app.table->running_log ? app.table->running_log() : std::nullopt;
}

} // namespace pellomar
