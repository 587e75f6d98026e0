// The session table's part of the application state.
#pragma once

#include "app_state.h"

#include <QString>
#include <functional>
#include <optional>

namespace pellomar {

struct SessionTableState { // session_table, navigation
    // The entry's text of the last load of one log; empty while the table shows all logs.
    QString searched_log;
    // total_label shows the total of all logs as unknown; written by statistics_labels.
    bool total_of_all_logs_unknown = false;
    // The running session's log, or nothing while none runs: the session layer's answer,
    // handed down by the app, so that the table's handlers read none of the session's state.
    std::function<std::optional<QString>()> running_log;
};

inline std::optional<QString> running_log(const App& app) {
    return app.table->running_log ? app.table->running_log() : std::nullopt;
}

} // namespace pellomar
