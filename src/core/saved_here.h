// The record, in the APPDATA folder, of the session lines this computer wrote in the last
// SAVED_HERE_DAYS days, so that a session a sync took away (it replaced the log with a version
// that lacks it) is noticed and can be put back. A line the user deletes through Pellomar
// leaves the record, so it never comes back by itself; one deleted by hand in an editor is
// noticed like one a sync took, and only put back when the user asks.
#pragma once

#include "conflict_copies.h"
#include "two_log_change.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

namespace pellomar {

inline constexpr int SAVED_HERE_DAYS = 60;

// The record's name in the APPDATA folder.
inline const QString SAVED_HERE_FILE = QStringLiteral("saved-here.txt");

// The line, written today to the log of that name, joins the record (once). Throws
// LogStoreError when the record cannot be written.
void record_saved_here(const QString& appdata_folder, const QString& log_name, QByteArrayView line,
                       QDate today);

// What a change of logs made through Pellomar does to the record: the session lines it took
// out of a log leave it, those it put in join it. Throws LogStoreError.
void record_log_change(const QString& appdata_folder, const LogChange& change, QDate today);

// At start-up: entries older than SAVED_HERE_DAYS days (or unreadable) go.
void trim_saved_here(const QString& appdata_folder, QDate today);

struct VanishedSessions {
    QString log_name;
    QString path;
    // In the record's order.
    std::vector<QByteArray> lines;
};

// The recorded lines that their log (with its conflict copies, when with_copies names them)
// no longer holds, log by log in the record's order. A log that cannot be read is passed over.
std::vector<VanishedSessions> find_vanished_sessions(const QString& appdata_folder,
                                                     const QString& log_folder,
                                                     const std::vector<LogVersions>& with_copies);

// The change that puts the lines back into their log at their places by start.
LogChange plan_restore(const VanishedSessions& vanished);

} // namespace pellomar
