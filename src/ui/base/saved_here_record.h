// This computer's record of the sessions it saved (saved_here.h), kept up by every save: STOP,
// recovery, and every change of logs made through the table. The record only serves to notice
// a session a sync took away, so a failure to keep it never fails the save itself.
#pragma once

#include "two_log_change.h"

#include <QString>

namespace pellomar {

struct App;

void note_saved_here(App& app, const QString& log_name, const QString& line);
void note_change_saved_here(App& app, const LogChange& change);

// At start-up: entries older than the record keeps go.
void trim_saved_here_record(App& app);

} // namespace pellomar
