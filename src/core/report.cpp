#include "report.h"

#include "block_reader.h"
#include "byte_text.h"
#include "log_store_error.h"
#include "plain_session.h"
#include "statistics.h"
#include "vector_scan.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace pellomar {

namespace {

using log_bytes::add_clamped;

constexpr qint64 UNDATED = std::numeric_limits<qint64>::max();
constexpr qint64 DAY_SECONDS = 86400;
// Stamps and stored durations are taken from the clock at slightly different moments.
constexpr qint64 STAMP_SLACK_SECONDS = 2;
// Every day a stamp can name (two-digit years are 2000 to 2099), and the one after the last.
const qint64 FIRST_STAMP_DAY = QDate(2000, 1, 1).toJulianDay();
const qint64 STAMP_DAYS = QDate(2100, 1, 2).toJulianDay() - FIRST_STAMP_DAY;

struct LogFile {
    QString name;
    QString path;
    // Read with the log as one until merged.
    QStringList copies;
};

// A session's start as the report dates it: the first field, also of a line without a stop
// field (one "|" only).
QByteArrayView start_field(const SessionLine& session, QByteArrayView line) {
    if (session.has_fields)
        return session.start;
    const qsizetype bar = line.indexOf('|');
    return bar < 0 ? QByteArrayView() : log_bytes::trimmed(line.first(bar));
}

// Text order is the order of the UTF-8 bytes.
std::vector<LogFile> chosen_logs(const QString& log_folder, const QString& only) {
    std::vector<std::pair<QByteArray, LogFile>> found;
    for (LogVersions& log : list_logs(log_folder)) {
        const QString name = QFileInfo(log.path).fileName().chopped(4);
        if (only.isEmpty() || name == only)
            found.push_back({name.toUtf8(), LogFile{name, log.path, std::move(log.copies)}});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LogFile> logs;
    logs.reserve(found.size());
    for (auto& entry : found)
        logs.push_back(std::move(entry.second));
    return logs;
}

// A stamp as a Julian day and the seconds since that day's start.
struct DayTime {
    qint64 day;
    qint64 second;
};

DayTime day_time(const Stamp& stamp) {
    return {stamp.date.toJulianDay(), qint64(stamp.time.msecsSinceStartOfDay() / 1000)};
}

// A table over every day a stamp can name, made in pieces as days are met: a log spans a few
// years, and a reading keeps only those.
template <class T> class CalendarTable {
  public:
    T& operator[](size_t index) {
        std::unique_ptr<T[]>& piece = pieces_[index / PIECE_DAYS];
        if (!piece)
            piece = std::make_unique<T[]>(PIECE_DAYS);
        return piece[index % PIECE_DAYS];
    }

  private:
    static constexpr size_t PIECE_DAYS = 512;
    std::vector<std::unique_ptr<T[]>> pieces_{(size_t(STAMP_DAYS) + PIECE_DAYS - 1) / PIECE_DAYS};
};

// The midnights of the days a stamp can name, shared by the threads of one reading: asking the
// zone is by far the dearest step, so each day's is asked once, by whichever thread meets the
// day first (two that meet it at once find the same). Zero, which no such midnight is, is not
// known yet.
class Midnights {
  public:
    std::atomic<qint64>& operator[](size_t index) { return known_[index]; }

  private:
    std::unique_ptr<std::atomic<qint64>[]> known_ =
        std::make_unique<std::atomic<qint64>[]>(size_t(STAMP_DAYS));
};

// Seconds since the epoch of local date-times in one zone. Only the midnights are asked of the
// zone, once per day; a day whose length is not 24 hours holds a clock change, and its times
// are asked one by one.
class LocalTimes {
  public:
    LocalTimes(const QTimeZone& zone, Midnights& midnights) : zone_(zone), known_(midnights) {}

    qint64 day_start(qint64 day) {
        const qint64 index = day - FIRST_STAMP_DAY;
        if (index < 0 || index >= STAMP_DAYS)
            return midnight(day);
        std::atomic<qint64>& known = known_[size_t(index)];
        qint64 start = known.load(std::memory_order_relaxed);
        if (start == 0) {
            start = midnight(day);
            known.store(start, std::memory_order_relaxed);
        }
        return start;
    }

    qint64 epoch(DayTime stamp) {
        const qint64 start = day_start(stamp.day);
        if (day_start(stamp.day + 1) - start == DAY_SECONDS)
            return start + stamp.second;
        return QDateTime(QDate::fromJulianDay(stamp.day),
                         QTime::fromMSecsSinceStartOfDay(int(stamp.second * 1000)), zone_)
            .toSecsSinceEpoch();
    }

    // A time in the hour an autumn clock change repeats has two readings, the change apart: the
    // one the zone gives and the other one; none for every other time.
    std::optional<qint64> other_epoch(DayTime stamp, qint64 given) {
        const qint64 change = day_start(stamp.day + 1) - day_start(stamp.day) - DAY_SECONDS;
        if (change <= 0)
            return std::nullopt;
        for (const qint64 other : {given + change, given - change}) {
            const QDateTime reading = QDateTime::fromSecsSinceEpoch(other, zone_);
            if (reading.date().toJulianDay() == stamp.day &&
                reading.time().msecsSinceStartOfDay() / 1000 == stamp.second)
                return other;
        }
        return std::nullopt;
    }

  private:
    // A midnight skipped by a clock change moves on to the day's first instant.
    qint64 midnight(qint64 day) const {
        return QDateTime(QDate::fromJulianDay(day), QTime(0, 0), zone_).toSecsSinceEpoch();
    }

    QTimeZone zone_;
    Midnights& known_;
};

// A share of a session's time on one day (a Julian day, or UNDATED).
struct Part {
    qint64 day;
    qint64 seconds;
};

// The session's time by day: all on its start's day, unless both stamps read, agree with the
// duration and lie on different days; then it is cut at each midnight between them.
void split_by_day(DayTime start, const std::optional<DayTime>& stop, qint64 seconds,
                  LocalTimes& times, std::vector<Part>& parts) {
    parts.clear();
    const qint64 first = start.day;
    const qint64 last = stop ? stop->day : first;
    if (last <= first || seconds <= 0) {
        parts.push_back({first, seconds});
        return;
    }
    // Of the stamps' readings (two for a time in a repeated hour), the pair that agrees with
    // the duration.
    const qint64 start_given = times.epoch(start);
    const qint64 stop_given = times.epoch(*stop);
    const qint64 starts[] = {start_given, times.other_epoch(start, start_given).value_or(-1)};
    const qint64 stops[] = {stop_given, times.other_epoch(*stop, stop_given).value_or(-1)};
    std::optional<qint64> agreed;
    for (const qint64 from : starts)
        for (const qint64 to : stops) {
            const qint64 measured = to - from;
            if (!agreed && from != -1 && to != -1 && measured - seconds <= STAMP_SLACK_SECONDS &&
                seconds - measured <= STAMP_SLACK_SECONDS)
                agreed = from;
        }
    if (!agreed) {
        parts.push_back({first, seconds});
        return;
    }
    const qint64 begin = *agreed;
    qint64 left = seconds;
    qint64 cursor = begin;
    for (qint64 day = first; day < last && left > 0; ++day) {
        const qint64 midnight = times.day_start(day + 1);
        const qint64 share = std::clamp<qint64>(midnight - cursor, 0, left);
        if (share > 0 || day == first)
            parts.push_back({day, share});
        left -= share;
        cursor = midnight;
    }
    if (left > 0)
        parts.push_back({last, left});
}

void add_to(ReportFigures& figures, qint64 sessions, qint64 seconds) {
    figures.sessions += sessions;
    figures.seconds = add_clamped(figures.seconds, seconds);
}

class Grouping {
  public:
    Grouping(const ReportRequest& request)
        : groups_(request.groups), first_day_(request.first_day_of_week) {
        if (groups_.empty())
            groups_.push_back(ReportGroup::log);
        groups_.resize(std::min<size_t>(groups_.size(), 2));
    }

    size_t levels() const { return groups_.size(); }
    ReportGroup group(size_t level) const { return groups_[level]; }

    // Days come in time order: a week's or month's first day is worked out once per day.
    qint64 key(size_t level, qint64 log, qint64 day) {
        switch (groups_[level]) {
        case ReportGroup::log:
            return log;
        case ReportGroup::day:
            return day;
        case ReportGroup::week:
        case ReportGroup::month:
            break;
        case ReportGroup::note:
            // Read by the note reports' own tally (run_note_report).
            return 0;
        }
        if (day == UNDATED)
            return UNDATED;
        Memory& memory = memory_[level];
        if (!memory.known || memory.day != day)
            memory = {true, day, calendar_key(groups_[level], day)};
        return memory.key;
    }

  private:
    struct Memory {
        bool known = false;
        qint64 day = 0;
        qint64 key = 0;
    };

    qint64 calendar_key(ReportGroup group, qint64 day) const {
        const QDate date = QDate::fromJulianDay(day);
        if (group == ReportGroup::week)
            return week_start(date, first_day_).toJulianDay();
        return QDate(date.year(), date.month(), 1).toJulianDay();
    }

    std::vector<ReportGroup> groups_;
    Qt::DayOfWeek first_day_;
    Memory memory_[2];
};

// What one session adds, on the day it adds it: to the first level's group and to the pair of
// groups of that day, its session counted on the first day it adds to each.
struct DayCell {
    ReportFigures first;
    ReportFigures pair;
};

// One log's figures by day, kept apart until the whole log has been read, so that a log whose
// reading fails halfway is passed over whole. The days are a table over the calendar, reused
// from log to log: its size is that of the years met, not the sessions'.
class LogTally {
  public:
    DayCell& cell(qint64 day) {
        if (day == UNDATED) {
            has_undated_ = true;
            return undated_;
        }
        const qint64 index = day - FIRST_STAMP_DAY;
        low_ = std::min(low_, index);
        high_ = std::max(high_, index);
        return days_[size_t(index)];
    }

    // Every day with figures, in time order, "(undated)" last; each is cleared as it is handed
    // over.
    template <class Visit> void drain(Visit&& visit) {
        for (qint64 index = low_; index <= high_; ++index) {
            DayCell& day = days_[size_t(index)];
            if (day.first.sessions || day.first.seconds || day.pair.sessions || day.pair.seconds)
                visit(FIRST_STAMP_DAY + index, std::as_const(day));
            day = {};
        }
        if (has_undated_)
            visit(UNDATED, std::as_const(undated_));
        low_ = std::numeric_limits<qint64>::max();
        high_ = std::numeric_limits<qint64>::min();
        clear();
    }

    void clear() {
        for (qint64 index = low_; index <= high_; ++index)
            days_[size_t(index)] = {};
        undated_ = {};
        has_undated_ = false;
        low_ = std::numeric_limits<qint64>::max();
        high_ = std::numeric_limits<qint64>::min();
        total = {};
        undated_left_out = 0;
        first_day = UNDATED;
        last_day = std::numeric_limits<qint64>::min();
    }

    ReportFigures total;
    qint64 undated_left_out = 0;
    qint64 first_day = UNDATED;
    qint64 last_day = std::numeric_limits<qint64>::min();

  private:
    CalendarTable<DayCell> days_;
    DayCell undated_;
    bool has_undated_ = false;
    qint64 low_ = std::numeric_limits<qint64>::max();
    qint64 high_ = std::numeric_limits<qint64>::min();
};

// One pair of groups of one log, with what it adds to its first level's group and to itself.
struct Entry {
    qint64 first_key;
    qint64 second_key;
    DayCell figures;
};

// Ends a reading whose request was cancelled, between two blocks of a log.
void check_cancelled(const std::atomic<bool>* cancelled) {
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        throw ReportCancelled{};
}

// The same reading, with the lines in the program's own layout read from their bytes: runs of
// sessions within one day by the block kernel (to on_run), other such lines one by one (to
// on_plain, with where the line starts), and every other line by the general reader (to
// on_session), line for line as the block reader's line cursor splits them.
template <class OnRun, class OnPlain, class OnSession>
void read_sessions_fast(const LogFile& log, log_bytes::LineBlockReader& reader,
                        const std::atomic<bool>* cancelled, OnRun&& on_run, OnPlain&& on_plain,
                        OnSession&& on_session) {
    using namespace log_bytes;
    reader.open(LogVersions{log.path, log.copies});
    layout::DateMemory starts;
    layout::DateMemory stops;
    layout::PlainSession plain;
    QByteArrayView block;
    while (reader.next(block)) {
        check_cancelled(cancelled);
        const char* p = block.data();
        const char* const end = p + block.size();
        while (p < end) {
            OneDayLines run;
            if (const char* next = sum_one_day_lines(p, end, run); next != p) {
                on_run(run);
                p = next;
                continue;
            }
            if (end - p >= layout::PLAIN_SESSION_READABLE) {
                if (const char* next = layout::read_plain_days(p, end, starts, stops, plain)) {
                    on_plain(p, plain);
                    p = next;
                    continue;
                }
            }
            const char* const stop = layout::line_end_of<layout::BEST_LAYOUT_CHECK>(p, end);
            const QByteArrayView line(p, stop - p);
            if (const std::optional<SessionLine> session = read_session_line(line))
                on_session(*session, line);
            p = after_line_end(stop, end);
        }
    }
}

struct DaySpan {
    bool all_time = true;
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();

    explicit DaySpan(const std::optional<DateSpan>& span) {
        if (!span)
            return;
        all_time = false;
        if (span->from.isValid())
            from = span->from.toJulianDay();
        if (span->to.isValid())
            to = span->to.toJulianDay();
    }

    bool holds(qint64 day) const {
        if (day == UNDATED)
            return all_time;
        return day >= from && day <= to;
    }
};

ReportKey key_of(ReportGroup group, qint64 key, const std::vector<LogFile>& logs) {
    if (group == ReportGroup::log)
        return ReportKey{logs[size_t(key)].name, QDate()};
    return ReportKey{QString(), key == UNDATED ? QDate() : QDate::fromJulianDay(key)};
}

} // namespace

std::optional<DateSpan> period_dates(ReportPeriod period, QDate today, Qt::DayOfWeek first_day) {
    const QDate week = week_start(today, first_day);
    const QDate month(today.year(), today.month(), 1);
    const QDate year(today.year(), 1, 1);
    switch (period) {
    case ReportPeriod::today:
        return DateSpan{today, today};
    case ReportPeriod::yesterday:
        return DateSpan{today.addDays(-1), today.addDays(-1)};
    case ReportPeriod::this_week:
        return DateSpan{week, week.addDays(6)};
    case ReportPeriod::last_week:
        return DateSpan{week.addDays(-7), week.addDays(-1)};
    case ReportPeriod::this_month:
        return DateSpan{month, month.addMonths(1).addDays(-1)};
    case ReportPeriod::last_month:
        return DateSpan{month.addMonths(-1), month.addDays(-1)};
    case ReportPeriod::this_year:
        return DateSpan{year, year.addYears(1).addDays(-1)};
    case ReportPeriod::last_year:
        return DateSpan{year.addYears(-1), year.addDays(-1)};
    case ReportPeriod::all_time:
    case ReportPeriod::custom:
        break;
    }
    return std::nullopt;
}

QDate week_start(QDate day, Qt::DayOfWeek first_day) {
    return day.addDays(-((day.dayOfWeek() - int(first_day) + 7) % 7));
}

QStringList report_log_names(const QString& log_folder) {
    QStringList names;
    for (const LogFile& log : chosen_logs(log_folder, QString()))
        names << log.name;
    return names;
}

namespace {

// What a reading of the logs shares from one session to the next.
struct Reading {
    Grouping& grouping;
    const DaySpan& span;
    LocalTimes& times;
    std::vector<Part>& parts;
};

// A session whose start reads: its time by day, into the groups it falls into. Every key is a
// rising function of the day, so a group met again is the one just met: a session counts once
// in each group its time falls into.
void tally_dated(DayTime start, const std::optional<DayTime>& stop, qint64 seconds, qint64 log,
                 Reading& reading, LogTally& one) {
    one.first_day = std::min(one.first_day, start.day);
    one.last_day = std::max(one.last_day, start.day);
    split_by_day(start, stop, seconds, reading.times, reading.parts);
    bool any = false;
    qint64 last_first = 0;
    qint64 last_second = 0;
    const bool nested = reading.grouping.levels() > 1;
    for (const Part& part : reading.parts) {
        if (!reading.span.holds(part.day))
            continue;
        const qint64 first = reading.grouping.key(0, log, part.day);
        const qint64 second = nested ? reading.grouping.key(1, log, part.day) : 0;
        DayCell& cell = one.cell(part.day);
        add_to(cell.first, !any || first != last_first ? 1 : 0, part.seconds);
        if (nested)
            add_to(cell.pair, !any || first != last_first || second != last_second ? 1 : 0,
                   part.seconds);
        add_to(one.total, 0, part.seconds);
        any = true;
        last_first = first;
        last_second = second;
    }
    if (any)
        ++one.total.sessions;
}

// Sessions that stay within their start's day, in a row on the same day, as one addition: their
// durations are clocks, never negative, so the held sum is the one the additions one by one
// would give.
class OneDayRun {
  public:
    void add(qint64 day, qint64 seconds, Reading& reading, LogTally& one) {
        add_many(day, 1, seconds, reading, one);
    }

    void add_many(qint64 day, qint64 sessions, qint64 seconds, Reading& reading, LogTally& one) {
        if (sessions_ && day != day_)
            flush(reading, one);
        day_ = day;
        sessions_ += sessions;
        seconds_ += seconds;
    }

    void flush(Reading& reading, LogTally& one) {
        if (!sessions_)
            return;
        one.first_day = std::min(one.first_day, day_);
        one.last_day = std::max(one.last_day, day_);
        if (reading.span.holds(day_)) {
            DayCell& cell = one.cell(day_);
            add_to(cell.first, sessions_, seconds_);
            if (reading.grouping.levels() > 1)
                add_to(cell.pair, sessions_, seconds_);
            add_to(one.total, sessions_, seconds_);
        }
        sessions_ = 0;
        seconds_ = 0;
    }

  private:
    qint64 day_ = 0;
    qint64 sessions_ = 0;
    qint64 seconds_ = 0;
};

void tally_session(const SessionLine& session, QByteArrayView line, qint64 log, Reading& reading,
                   LogTally& one) {
    const QByteArrayView start_text = start_field(session, line);
    const std::optional<Stamp> start = start_text.isEmpty() ? std::nullopt : read_stamp(start_text);
    if (start) {
        const std::optional<Stamp> stop =
            session.stop.isEmpty() ? std::nullopt : read_stamp(session.stop);
        tally_dated(day_time(*start), stop ? std::optional<DayTime>(day_time(*stop)) : std::nullopt,
                    session.own_seconds, log, reading, one);
        return;
    }
    if (!reading.span.all_time) {
        ++one.undated_left_out;
        return;
    }
    DayCell& cell = one.cell(UNDATED);
    add_to(cell.first, 1, session.own_seconds);
    add_to(cell.pair, 1, session.own_seconds);
    add_to(one.total, 1, session.own_seconds);
}

// A log's days rolled up into its groups, in the groups' order (keys rise with the day).
void hand_over(LogTally& one, qint64 log, Grouping& grouping, std::vector<Entry>& entries) {
    const size_t own_first = entries.size();
    const bool nested = grouping.levels() > 1;
    one.drain([&](qint64 day, const DayCell& cell) {
        const qint64 first = grouping.key(0, log, day);
        const qint64 second = nested ? grouping.key(1, log, day) : 0;
        if (entries.size() > own_first && entries.back().first_key == first &&
            entries.back().second_key == second) {
            DayCell& into = entries.back().figures;
            add_to(into.first, cell.first.sessions, cell.first.seconds);
            add_to(into.pair, cell.pair.sessions, cell.pair.seconds);
            return;
        }
        entries.push_back({first, second, cell});
    });
}

// What one log gave: its figures and its pairs of groups, or why it could not be read.
struct LogResult {
    std::optional<QString> unreadable;
    ReportFigures total;
    qint64 undated_left_out = 0;
    qint64 first_day = UNDATED;
    qint64 last_day = std::numeric_limits<qint64>::min();
    std::vector<Entry> entries;
};

// The groups of a date's keys over the calendar, "(undated)" last. A week of the first days
// starts up to six days before them.
size_t date_slots() {
    return size_t(STAMP_DAYS) + 7;
}

size_t date_slot(qint64 key) {
    return size_t(key == UNDATED ? qint64(date_slots()) - 1 : key - (FIRST_STAMP_DAY - 6));
}

qint64 date_key(size_t slot) {
    return slot == date_slots() - 1 ? UNDATED : qint64(slot) + (FIRST_STAMP_DAY - 6);
}

// Every log's entries in the groups' natural order, where they stand. Logs were read in text
// order and each log's entries rise, so by log they already are; by a date first they are laid
// out by day, a counting sort over the calendar that keeps the logs' order within a day.
std::vector<const Entry*> order_entries(const std::vector<LogResult>& results,
                                        const Grouping& grouping) {
    size_t count = 0;
    for (const LogResult& result : results)
        count += result.entries.size();
    std::vector<const Entry*> order;
    if (grouping.group(0) == ReportGroup::log) {
        order.reserve(count);
        for (const LogResult& result : results)
            for (const Entry& entry : result.entries)
                order.push_back(&entry);
        return order;
    }
    order.resize(count);
    std::vector<std::uint32_t> starts(date_slots() + 1, 0);
    for (const LogResult& result : results)
        for (const Entry& entry : result.entries)
            ++starts[date_slot(entry.first_key) + 1];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    for (const LogResult& result : results)
        for (const Entry& entry : result.entries)
            order[starts[date_slot(entry.first_key)]++] = &entry;
    const auto by_keys = [](const Entry* a, const Entry* b) {
        return std::pair(a->first_key, a->second_key) < std::pair(b->first_key, b->second_key);
    };
    if (!std::is_sorted(order.begin(), order.end(), by_keys))
        std::stable_sort(order.begin(), order.end(), by_keys);
    return order;
}

// The groups in their natural order, the pairs of several logs that fall together added up.
void add_rows_in_order(const std::vector<LogResult>& results, const Grouping& grouping,
                       const std::vector<LogFile>& logs, Report& report) {
    const std::vector<const Entry*> order = order_entries(results, grouping);
    const bool nested = grouping.levels() > 1;
    for (size_t at = 0; at < order.size();) {
        const qint64 first = order[at]->first_key;
        ReportRow row{
            key_of(grouping.group(0), first, logs), {}, qsizetype(report.children.size()), 0};
        size_t i = at;
        for (; i < order.size() && order[i]->first_key == first; ++i) {
            const Entry& entry = *order[i];
            add_to(row.figures, entry.figures.first.sessions, entry.figures.first.seconds);
            if (!nested)
                continue;
            if (i == at || order[i - 1]->second_key != entry.second_key)
                report.children.push_back(
                    ReportRow{key_of(grouping.group(1), entry.second_key, logs), {}, 0, 0});
            add_to(report.children.back().figures, entry.figures.pair.sessions,
                   entry.figures.pair.seconds);
        }
        row.child_count = qsizetype(report.children.size()) - row.first_child;
        report.rows.push_back(std::move(row));
        at = i;
    }
}

// By a date, alone or then by log: each log has at most one entry per date, so every entry is
// a child of its own, and the entries go straight to their places in log order, counted first.
void add_rows_by_date(const std::vector<LogResult>& results, const Grouping& grouping,
                      const std::vector<LogFile>& logs, Report& report) {
    const bool nested = grouping.levels() > 1;
    std::vector<std::uint32_t> place(date_slots(), 0);
    for (const LogResult& result : results)
        for (const Entry& entry : result.entries)
            ++place[date_slot(entry.first_key)];
    std::vector<std::uint32_t> row_of(date_slots(), 0);
    std::uint32_t children = 0;
    for (size_t slot = 0; slot < place.size(); ++slot) {
        if (place[slot] == 0)
            continue;
        const std::uint32_t count = place[slot];
        row_of[slot] = std::uint32_t(report.rows.size());
        report.rows.push_back(ReportRow{
            key_of(grouping.group(0), date_key(slot), logs), {}, children, nested ? count : 0});
        place[slot] = children;
        if (nested)
            children += count;
    }
    report.children.resize(children);
    for (const LogResult& result : results) {
        for (const Entry& entry : result.entries) {
            const size_t slot = date_slot(entry.first_key);
            ReportRow& row = report.rows[row_of[slot]];
            add_to(row.figures, entry.figures.first.sessions, entry.figures.first.seconds);
            if (nested)
                report.children[place[slot]++] =
                    ReportRow{key_of(ReportGroup::log, entry.second_key, logs),
                              {entry.figures.pair.sessions, entry.figures.pair.seconds},
                              0,
                              0};
        }
    }
}

void add_rows(const std::vector<LogResult>& results, const Grouping& grouping,
              const std::vector<LogFile>& logs, Report& report) {
    if (grouping.group(0) != ReportGroup::log &&
        (grouping.levels() < 2 || grouping.group(1) == ReportGroup::log))
        add_rows_by_date(results, grouping, logs, report);
    else
        add_rows_in_order(results, grouping, logs, report);
}

// Everything one reader of logs reuses from one log to the next; each thread has its own.
class LogReader {
  public:
    LogReader(const ReportRequest& request, const DaySpan& span, const QTimeZone& zone,
              Midnights& midnights)
        : grouping_(request), times_(zone, midnights), reading_{grouping_, span, times_, parts_},
          reader_(buffer_), cancelled_(request.cancelled) {}

    void read(const LogFile& file, qint64 log, LogResult& result) {
        one_.clear();
        try {
            read_sessions_fast(
                file, reader_, cancelled_,
                [&](const log_bytes::OneDayLines& run) {
                    one_day_.add_many(run.day, run.sessions, run.seconds, reading_, one_);
                },
                [&](const char* line, log_bytes::layout::PlainSession& plain) {
                    if (plain.stop_day <= plain.start_day) {
                        one_day_.add(plain.start_day, plain.seconds, reading_, one_);
                        return;
                    }
                    one_day_.flush(reading_, one_);
                    log_bytes::layout::read_plain_times(line, plain);
                    tally_dated({plain.start_day, plain.start_second},
                                DayTime{plain.stop_day, plain.stop_second}, plain.seconds, log,
                                reading_, one_);
                },
                [&](const SessionLine& session, QByteArrayView line) {
                    one_day_.flush(reading_, one_);
                    tally_session(session, line, log, reading_, one_);
                });
            one_day_.flush(reading_, one_);
        } catch (const LogStoreError& error) {
            one_day_ = {};
            result.unreadable =
                QFileInfo(file.path).fileName() + QStringLiteral(": ") + error.reason();
            return;
        }
        result.total = one_.total;
        result.undated_left_out = one_.undated_left_out;
        result.first_day = one_.first_day;
        result.last_day = one_.last_day;
        hand_over(one_, log, grouping_, result.entries);
    }

  private:
    Grouping grouping_;
    LocalTimes times_;
    std::vector<Part> parts_;
    Reading reading_;
    QByteArray buffer_;
    log_bytes::LineBlockReader reader_;
    LogTally one_;
    OneDayRun one_day_;
    const std::atomic<bool>* cancelled_;
};

// Logs are independent until their groups are merged: several are read at once, each thread
// taking the next log not yet taken. Few logs are not worth a thread.
constexpr size_t LOGS_PER_THREAD = 4;
constexpr int MOST_THREADS = 8;

std::vector<LogResult> read_logs(const ReportRequest& request, const std::vector<LogFile>& logs,
                                 const DaySpan& span) {
    std::vector<LogResult> results(logs.size());
    // A zone of its own for each thread, as a zone's copies share their backend; one that cannot
    // be made again from its name is read by this thread alone.
    const auto own_zone = [&] { return QTimeZone(request.zone.id()); };
    const bool zone_remade = own_zone().isValid() == request.zone.isValid();
    const size_t threads =
        zone_remade
            ? std::min<size_t>({size_t(std::clamp(QThread::idealThreadCount(), 1, MOST_THREADS)),
                                std::max<size_t>(1, logs.size() / LOGS_PER_THREAD)})
            : 1;
    Midnights midnights;
    std::atomic<size_t> next{0};
    std::mutex failure_guard;
    std::exception_ptr failure;
    const auto work = [&](const QTimeZone& zone) {
        try {
            LogReader reader(request, span, zone, midnights);
            for (size_t index = next++; index < logs.size(); index = next++)
                reader.read(logs[index], qint64(index), results[index]);
        } catch (...) {
            const std::lock_guard lock(failure_guard);
            if (!failure)
                failure = std::current_exception();
            next = logs.size();
        }
    };
    // Standard threads, whose joins a thread checker sees.
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i)
        helpers.emplace_back(work, own_zone());
    work(request.zone);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return results;
}

} // namespace

Report run_note_report(const ReportRequest& request);

Report run_report(const ReportRequest& request) {
    if (std::find(request.groups.begin(), request.groups.end(), ReportGroup::note) !=
        request.groups.end())
        return run_note_report(request);
    const std::vector<LogFile> logs = chosen_logs(request.log_folder, request.log);
    const Grouping grouping(request);
    const DaySpan span(request.span);
    const std::vector<LogResult> results = read_logs(request, logs, span);

    Report report;
    qint64 first_day = UNDATED;
    qint64 last_day = std::numeric_limits<qint64>::min();
    for (const LogResult& result : results) {
        if (result.unreadable) {
            report.unreadable << *result.unreadable;
            report.unreadable_logs << logs[size_t(&result - results.data())].name;
            continue;
        }
        add_to(report.total, result.total.sessions, result.total.seconds);
        report.undated_left_out += result.undated_left_out;
        first_day = std::min(first_day, result.first_day);
        last_day = std::max(last_day, result.last_day);
    }
    report.groups = {grouping.group(0)};
    if (grouping.levels() > 1)
        report.groups.push_back(grouping.group(1));
    report.span = request.span;
    report.first_day_of_week = request.first_day_of_week;
    if (first_day != UNDATED) {
        report.first_day = QDate::fromJulianDay(first_day);
        report.last_day = QDate::fromJulianDay(last_day);
    }
    add_rows(results, grouping, logs, report);
    for (const LogFile& log : logs) {
        if (!log.copies.isEmpty())
            report.conflicted.push_back({log.name, log.copies.size()});
    }
    return report;
}

namespace {

// The sessions of one log in file order, line for line as the line cursor splits them: a line in
// the program's own layout with nothing after its duration read from its bytes (to on_plain,
// with where it starts), every other line by the general reader. Exists for the session
// export's target: 1M sessions written in 160 ms with it, 442 ms without (2.8x).
template <class OnPlain, class OnSession>
void read_sessions_plain(const LogFile& log, log_bytes::LineBlockReader& reader,
                         const std::atomic<bool>* cancelled, OnPlain&& on_plain,
                         OnSession&& on_session) {
    using namespace log_bytes;
    reader.open(LogVersions{log.path, log.copies});
    layout::DateMemory starts;
    layout::DateMemory stops;
    layout::PlainSession plain;
    QByteArrayView block;
    while (reader.next(block)) {
        check_cancelled(cancelled);
        const char* p = block.data();
        const char* const end = p + block.size();
        while (p < end) {
            if (end - p >= layout::PLAIN_SESSION_READABLE) {
                const char* next = layout::read_plain_session(p, end, starts, stops, plain);
                if (next && (p[layout::CLOCK_END] == '\n' || p[layout::CLOCK_END] == '\r')) {
                    on_plain(p, plain);
                    p = next;
                    continue;
                }
            }
            const char* const stop = layout::line_end_of<layout::BEST_LAYOUT_CHECK>(p, end);
            const QByteArrayView line(p, stop - p);
            if (const std::optional<SessionLine> session = read_session_line(line))
                on_session(*session, line);
            p = after_line_end(stop, end);
        }
    }
}

Stamp stamp_of(qint64 day, qint64 second) {
    return Stamp{QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(second * 1000))};
}

} // namespace

void for_each_report_session(const ReportRequest& request,
                             const std::function<void(const ReportSession&)>& visit) {
    const DaySpan span(request.span);
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    ReportSession row;
    for (const LogFile& log : chosen_logs(request.log_folder, request.log)) {
        row.log = log.name;
        const auto on_plain = [&](const char* line, const log_bytes::layout::PlainSession& plain) {
            if (!span.holds(plain.start_day))
                return;
            row.start_text = QByteArrayView(line, 17);
            row.stop_text = QByteArrayView(line + log_bytes::layout::STOP_AT, 17);
            row.start = stamp_of(plain.start_day, plain.start_second);
            row.stop = stamp_of(plain.stop_day, plain.stop_second);
            row.seconds = plain.seconds;
            row.recovered = false;
            row.note = {};
            visit(row);
        };
        const auto on_session = [&](const SessionLine& session, QByteArrayView line) {
            row.start_text = start_field(session, line);
            row.start = row.start_text.isEmpty() ? std::nullopt : read_stamp(row.start_text);
            if (!span.holds(row.start ? row.start->date.toJulianDay() : UNDATED))
                return;
            row.stop_text = session.stop;
            row.stop = session.stop.isEmpty() ? std::nullopt : read_stamp(session.stop);
            row.seconds = session.own_seconds;
            row.recovered = session.recovered;
            row.note = session.note;
            visit(row);
        };
        try {
            read_sessions_plain(log, reader, request.cancelled, on_plain, on_session);
        } catch (const LogStoreError& error) {
            throw LogStoreError(QFileInfo(log.path).fileName() + QStringLiteral(": ") +
                                error.reason());
        }
    }
}

namespace {

// A group of a report by note: a number (a log's place, a day's key) or a note's text.
struct NoteReportKey {
    qint64 number = 0;
    QByteArray note;
    friend bool operator==(const NoteReportKey&, const NoteReportKey&) = default;
};

struct NoteGroupOrder {
    ReportGroup group;
    bool operator()(const NoteReportKey& a, const NoteReportKey& b) const {
        if (group != ReportGroup::note)
            return a.number < b.number; // UNDATED is the largest
        // Text order, "(no note)" last.
        if (a.note.isEmpty() != b.note.isEmpty())
            return b.note.isEmpty();
        return a.note < b.note;
    }
};

struct NoteChildFigures {
    ReportFigures figures;
    std::map<NoteReportKey, ReportFigures, NoteGroupOrder> children;
};

// The notes are text, not a function of the day: these reports are tallied pair of groups by
// pair in ordered maps, each session's time cut at midnight as the other reports cut it.
class NoteTally {
  public:
    NoteTally(const ReportRequest& request, const DaySpan& span, Midnights& midnights)
        : grouping_(request), span_(span), times_(request.zone, midnights),
          groups_(NoteGroupOrder{grouping_.group(0)}) {}

    void add(qint64 log, std::optional<DayTime> start, const std::optional<DayTime>& stop,
             qint64 seconds, QByteArrayView note, LogTally& figures) {
        if (!start) {
            if (!span_.all_time) {
                ++figures.undated_left_out;
                return;
            }
            parts_.assign(1, Part{UNDATED, seconds});
        } else {
            figures.first_day = std::min(figures.first_day, start->day);
            figures.last_day = std::max(figures.last_day, start->day);
            split_by_day(*start, stop, seconds, times_, parts_);
        }
        seen_rows_.clear();
        seen_pairs_.clear();
        bool any = false;
        for (const Part& part : parts_) {
            if (!span_.holds(part.day))
                continue;
            const NoteReportKey first = key(0, log, part.day, note);
            auto [row, added] = groups_.try_emplace(
                first, NoteChildFigures{
                           {},
                           std::map<NoteReportKey, ReportFigures, NoteGroupOrder>(NoteGroupOrder{
                               grouping_.levels() > 1 ? grouping_.group(1) : ReportGroup::log})});
            add_to(row->second.figures, once(seen_rows_, first), part.seconds);
            if (grouping_.levels() > 1) {
                const NoteReportKey second = key(1, log, part.day, note);
                add_to(row->second.children[second], once(seen_pairs_, std::pair(first, second)),
                       part.seconds);
            }
            add_to(figures.total, 0, part.seconds);
            any = true;
        }
        if (any)
            ++figures.total.sessions;
    }

    // One log's groups added to the report's: a log that fails halfway is tallied apart and
    // passed over whole.
    void move_into(NoteTally& report) {
        for (auto& [first, row] : groups_) {
            auto [into, added] = report.groups_.try_emplace(first, std::move(row));
            if (added)
                continue;
            add_to(into->second.figures, row.figures.sessions, row.figures.seconds);
            for (const auto& [second, figures] : row.children)
                add_to(into->second.children[second], figures.sessions, figures.seconds);
        }
        groups_.clear();
    }

    void discard() { groups_.clear(); }

    void fill(const std::vector<LogFile>& logs, Report& report) const {
        const auto key_of = [&](size_t level, const NoteReportKey& key) {
            switch (grouping_.group(level)) {
            case ReportGroup::log:
                return ReportKey{logs[size_t(key.number)].name, QDate()};
            case ReportGroup::note:
                return ReportKey{QString(), QDate(), QString::fromUtf8(key.note)};
            case ReportGroup::day:
            case ReportGroup::week:
            case ReportGroup::month:
                break;
            }
            return ReportKey{QString(),
                             key.number == UNDATED ? QDate() : QDate::fromJulianDay(key.number)};
        };
        for (const auto& [first, row] : groups_) {
            ReportRow out{key_of(0, first), row.figures, qsizetype(report.children.size()),
                          qsizetype(row.children.size())};
            for (const auto& [second, figures] : row.children)
                report.children.push_back(ReportRow{key_of(1, second), figures, 0, 0});
            report.rows.push_back(std::move(out));
        }
    }

  private:
    NoteReportKey key(size_t level, qint64 log, qint64 day, QByteArrayView note) {
        if (grouping_.group(level) == ReportGroup::note)
            return NoteReportKey{0, note.toByteArray()};
        return NoteReportKey{grouping_.key(level, log, day), {}};
    }

    // 1 the first time the session's time falls into this group (or pair), else 0.
    template <class Key> static qint64 once(std::vector<Key>& seen, const Key& key) {
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return 0;
        seen.push_back(key);
        return 1;
    }

    Grouping grouping_;
    const DaySpan& span_;
    LocalTimes times_;
    std::vector<Part> parts_;
    std::vector<NoteReportKey> seen_rows_;
    std::vector<std::pair<NoteReportKey, NoteReportKey>> seen_pairs_;
    std::map<NoteReportKey, NoteChildFigures, NoteGroupOrder> groups_;
};

} // namespace

Report run_note_report(const ReportRequest& request) {
    const std::vector<LogFile> logs = chosen_logs(request.log_folder, request.log);
    const DaySpan span(request.span);
    Midnights midnights;
    NoteTally tally(request, span, midnights);
    NoteTally one(request, span, midnights);
    Report report;
    const Grouping grouping(request);
    report.groups = {grouping.group(0)};
    if (grouping.levels() > 1)
        report.groups.push_back(grouping.group(1));
    report.span = request.span;
    report.first_day_of_week = request.first_day_of_week;
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    LogTally figures;
    qint64 first_day = UNDATED;
    qint64 last_day = std::numeric_limits<qint64>::min();
    for (size_t log = 0; log < logs.size(); ++log) {
        figures.clear();
        const auto on_plain = [&](const char*, const log_bytes::layout::PlainSession& plain) {
            one.add(qint64(log), DayTime{plain.start_day, plain.start_second},
                    DayTime{plain.stop_day, plain.stop_second}, plain.seconds, {}, figures);
        };
        const auto on_session = [&](const SessionLine& session, QByteArrayView line) {
            const QByteArrayView start_text = start_field(session, line);
            const std::optional<Stamp> start =
                start_text.isEmpty() ? std::nullopt : read_stamp(start_text);
            const std::optional<Stamp> stop =
                session.stop.isEmpty() ? std::nullopt : read_stamp(session.stop);
            one.add(qint64(log), start ? std::optional(day_time(*start)) : std::nullopt,
                    stop ? std::optional(day_time(*stop)) : std::nullopt, session.own_seconds,
                    session.note, figures);
        };
        try {
            read_sessions_plain(logs[log], reader, request.cancelled, on_plain, on_session);
        } catch (const LogStoreError& error) {
            one.discard();
            report.unreadable << QFileInfo(logs[log].path).fileName() + QStringLiteral(": ") +
                                     error.reason();
            report.unreadable_logs << logs[log].name;
            continue;
        }
        one.move_into(tally);
        add_to(report.total, figures.total.sessions, figures.total.seconds);
        report.undated_left_out += figures.undated_left_out;
        first_day = std::min(first_day, figures.first_day);
        last_day = std::max(last_day, figures.last_day);
    }
    if (first_day != UNDATED) {
        report.first_day = QDate::fromJulianDay(first_day);
        report.last_day = QDate::fromJulianDay(last_day);
    }
    tally.fill(logs, report);
    return report;
}

} // namespace pellomar
