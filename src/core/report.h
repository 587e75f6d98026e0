// Reports: how much time went where, grouped by log, day, week or month over a period. One
// streaming pass over the chosen logs through the one session-line reader: only the groups are
// kept, never the sessions, so any number of sessions takes the same memory.
#pragma once

#include "session_line.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pellomar {

// note: the sessions' notes, those without one in "(no note)".
enum class ReportGroup { log, day, week, month, note };

enum class ReportPeriod {
    today,
    yesterday,
    this_week,
    last_week,
    this_month,
    last_month,
    this_year,
    last_year,
    all_time,
    custom
};

// Both days included; an invalid day leaves that end open.
struct DateSpan {
    QDate from;
    QDate to;
    friend bool operator==(const DateSpan&, const DateSpan&) = default;
};

// The days of a period around today; none for all_time and custom.
std::optional<DateSpan> period_dates(ReportPeriod period, QDate today, Qt::DayOfWeek first_day);

// The first day of the week that holds day.
QDate week_start(QDate day, Qt::DayOfWeek first_day);

struct ReportRequest {
    QString log_folder;
    // None: all time, sessions without a readable start included.
    std::optional<DateSpan> span;
    // One log by its name, or every log when empty.
    QString log;
    // One or two levels, the second nested in the first.
    std::vector<ReportGroup> groups{ReportGroup::log};
    Qt::DayOfWeek first_day_of_week = Qt::Monday;
    // The stamps are local times without a zone: this is the zone they are read in.
    QTimeZone zone = QTimeZone::systemTimeZone();
    // Set from another thread to end the reading early; run_report then throws ReportCancelled.
    const std::atomic<bool>* cancelled = nullptr;
};

// A reading ended by its request's cancelled flag.
struct ReportCancelled {};

struct ReportFigures {
    qint64 sessions = 0;
    qint64 seconds = 0;
    friend bool operator==(const ReportFigures&, const ReportFigures&) = default;
};

// A group: a log by its name, a day, a week by its first day, a month by its first day, a
// note by its text (empty: "(no note)"). An invalid date is the "(undated)" group.
struct ReportKey {
    QString log;
    QDate date;
    QString note = {};
    friend bool operator==(const ReportKey&, const ReportKey&) = default;
};

struct ReportRow {
    ReportKey key;
    ReportFigures figures;
    // Its groups of the second level, in their natural order: child_count of the report's
    // children from first_child on.
    qsizetype first_child = 0;
    qsizetype child_count = 0;
};

struct Report {
    std::vector<ReportGroup> groups;
    std::optional<DateSpan> span;
    Qt::DayOfWeek first_day_of_week = Qt::Monday;
    // Log names by their text, days, weeks and months by date, "(undated)" last.
    std::vector<ReportRow> rows;
    // The second level of every row, one row's after another's: one block for them all.
    std::vector<ReportRow> children;
    // Every session counted once, however many groups its time falls into.
    ReportFigures total;
    // Sessions without a readable start, outside any period but all time.
    qint64 undated_left_out = 0;
    // The first and last start day of the chosen logs' dated sessions; invalid when none.
    QDate first_day;
    QDate last_day;
    // "{file name}: {reason}" for each log that could not be read; it is passed over whole.
    QStringList unreadable;
    // The names of those logs, in the same order.
    QStringList unreadable_logs;
    // The chosen logs with conflict copies beside them, read as one with each until merged.
    struct Conflicted {
        QString log;
        qsizetype copies = 0;
    };
    std::vector<Conflicted> conflicted;
};

inline std::span<const ReportRow> children_of(const Report& report, const ReportRow& row) {
    return std::span(report.children).subspan(size_t(row.first_child), size_t(row.child_count));
}

// Throws LogStoreError when the folder cannot be listed.
Report run_report(const ReportRequest& request);

struct ReportSession {
    QString log;
    // The stamps as the file holds them, and their dates and times where they read.
    QByteArrayView start_text;
    QByteArrayView stop_text;
    std::optional<Stamp> start;
    std::optional<Stamp> stop;
    qint64 seconds = 0; // as calculate_total reads the line
    bool recovered = false;
    QByteArrayView note; // session_note's, empty when none
};

// Every session whose start day lies in the span (all time: every session), log by log in the
// order of the report, each log in file order; the views are valid during the call only.
// Throws LogStoreError naming the log when the folder or a log cannot be read.
void for_each_report_session(const ReportRequest& request,
                             const std::function<void(const ReportSession&)>& visit);

// The names of the logs in the folder, in text order. Throws LogStoreError.
QStringList report_log_names(const QString& log_folder);

} // namespace pellomar
