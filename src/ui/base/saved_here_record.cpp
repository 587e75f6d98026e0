/*
 * Hands each call on to the saved_here functions with the program's data folder and the clock
 * seam's local date. LogStoreError alone is swallowed here; any other exception still reaches the
 * caller.
 */
#include "saved_here_record.h"

#include "app_state.h"
#include "log_store_error.h"
#include "saved_here.h"

namespace pellomar {

void note_saved_here(App& app, const QString& log_name, const QString& line) {
    try {
        // The session's line goes into the record as UTF-8 bytes.
        record_saved_here(app.storage.APPDATA_FOLDER, log_name, line.toUtf8(),
                          app.seams.clock.local_now().date());
    } catch (const LogStoreError&) {
    }
}

void note_change_saved_here(App& app, const LogChange& change) {
    try {
        record_log_change(app.storage.APPDATA_FOLDER, change, app.seams.clock.local_now().date());
    } catch (const LogStoreError&) {
    }
}

void trim_saved_here_record(App& app) {
    try {
        trim_saved_here(app.storage.APPDATA_FOLDER, app.seams.clock.local_now().date());
    } catch (const LogStoreError&) {
    }
}

} // namespace pellomar
