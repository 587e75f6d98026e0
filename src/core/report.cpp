#include "report.h"

#include "block_reader.h"
#include "byte_text.h"
#include "log_store_error.h"
#include "statistics.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <unordered_map>

namespace pellomar {

namespace {

using log_bytes::add_clamped;

constexpr qint64 UNDATED = std::numeric_limits<qint64>::max();
constexpr qint64 DAY_SECONDS = 86400;
// Stamps and stored durations are taken from the clock at slightly different moments.
constexpr qint64 STAMP_SLACK_SECONDS = 2;

struct LogFile {
    QString name;
    QString path;
};

// Text order is the order of the UTF-8 bytes.
std::vector<LogFile> chosen_logs(const QString& log_folder, const QString& only) {
    std::vector<std::pair<QByteArray, LogFile>> found;
    for (const QString& path : list_log_files(log_folder)) {
        const QString name = QFileInfo(path).fileName().chopped(4);
        if (only.isEmpty() || name == only)
            found.push_back({name.toUtf8(), LogFile{name, path}});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LogFile> logs;
    logs.reserve(found.size());
    for (auto& entry : found)
        logs.push_back(std::move(entry.second));
    return logs;
}

// Seconds since the epoch of local date-times in one zone. Only the midnights are asked of the
// zone, once per day; a day whose length is not 24 hours holds a clock change, and its times
// are asked one by one.
class LocalTimes {
  public:
    explicit LocalTimes(const QTimeZone& zone) : zone_(zone) {}

    qint64 day_start(qint64 day) {
        const auto found = midnights_.find(day);
        if (found != midnights_.end())
            return found->second;
        // A midnight skipped by a clock change moves on to the day's first instant.
        const qint64 start =
            QDateTime(QDate::fromJulianDay(day), QTime(0, 0), zone_).toSecsSinceEpoch();
        midnights_.emplace(day, start);
        return start;
    }

    qint64 epoch(const Stamp& stamp) {
        const qint64 day = stamp.date.toJulianDay();
        const qint64 start = day_start(day);
        if (day_start(day + 1) - start == DAY_SECONDS)
            return start + stamp.time.msecsSinceStartOfDay() / 1000;
        return QDateTime(stamp.date, stamp.time, zone_).toSecsSinceEpoch();
    }

  private:
    QTimeZone zone_;
    std::unordered_map<qint64, qint64> midnights_;
};

// A share of a session's time on one day (a Julian day, or UNDATED).
struct Part {
    qint64 day;
    qint64 seconds;
};

// The session's time by day: all on its start's day, unless both stamps read, agree with the
// duration and lie on different days; then it is cut at each midnight between them.
void split_by_day(const std::optional<Stamp>& start, QByteArrayView stop_text, qint64 seconds,
                  LocalTimes& times, std::vector<Part>& parts) {
    parts.clear();
    if (!start) {
        parts.push_back({UNDATED, seconds});
        return;
    }
    const qint64 first = start->date.toJulianDay();
    const std::optional<Stamp> stop = stop_text.isEmpty() ? std::nullopt : read_stamp(stop_text);
    const qint64 last = stop ? stop->date.toJulianDay() : first;
    if (last <= first || seconds <= 0) {
        parts.push_back({first, seconds});
        return;
    }
    const qint64 begin = times.epoch(*start);
    const qint64 measured = times.epoch(*stop) - begin;
    if (measured - seconds > STAMP_SLACK_SECONDS || seconds - measured > STAMP_SLACK_SECONDS) {
        parts.push_back({first, seconds});
        return;
    }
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

struct PairKey {
    qint64 first;
    qint64 second;
    friend bool operator==(const PairKey&, const PairKey&) = default;
};

struct PairHash {
    size_t operator()(const PairKey& key) const noexcept {
        return std::hash<quint64>()(quint64(key.first) * 1000003U ^ quint64(key.second));
    }
};

void add_to(ReportFigures& figures, qint64 sessions, qint64 seconds) {
    figures.sessions += sessions;
    figures.seconds = add_clamped(figures.seconds, seconds);
}

// What one log adds to the report, kept apart until the whole log has been read, so that a log
// whose reading fails halfway is passed over whole.
struct Tally {
    std::unordered_map<qint64, ReportFigures> first;
    std::unordered_map<PairKey, ReportFigures, PairHash> second;
    ReportFigures total;
    qint64 undated_left_out = 0;
    qint64 first_day = UNDATED;
    qint64 last_day = std::numeric_limits<qint64>::min();
    ReportFigures* last_first_cell = nullptr;
    qint64 last_first_key = 0;
    ReportFigures* last_second_cell = nullptr;
    PairKey last_second_key{0, 0};

    // Sessions come in time order, several a day: the group of the one before is asked first.
    // The maps' nodes stay where they are while the maps grow.
    ReportFigures& cell(qint64 key) {
        if (!last_first_cell || last_first_key != key) {
            last_first_cell = &first[key];
            last_first_key = key;
        }
        return *last_first_cell;
    }

    ReportFigures& cell(const PairKey& key) {
        if (!last_second_cell || !(last_second_key == key)) {
            last_second_cell = &second[key];
            last_second_key = key;
        }
        return *last_second_cell;
    }

    void clear() {
        last_first_cell = nullptr;
        last_second_cell = nullptr;
        first.clear();
        second.clear();
        total = {};
        undated_left_out = 0;
        first_day = UNDATED;
        last_day = std::numeric_limits<qint64>::min();
    }

    void merge_into(Tally& all) const {
        for (const auto& [key, figures] : first)
            add_to(all.first[key], figures.sessions, figures.seconds);
        for (const auto& [key, figures] : second)
            add_to(all.second[key], figures.sessions, figures.seconds);
        add_to(all.total, total.sessions, total.seconds);
        all.undated_left_out += undated_left_out;
        all.first_day = std::min(all.first_day, first_day);
        all.last_day = std::max(all.last_day, last_day);
    }
};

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

    qint64 key(size_t level, qint64 log, qint64 day) const {
        switch (groups_[level]) {
        case ReportGroup::log:
            return log;
        case ReportGroup::day:
            return day;
        case ReportGroup::week:
            return day == UNDATED ? UNDATED
                                  : week_start(QDate::fromJulianDay(day), first_day_).toJulianDay();
        case ReportGroup::month:
            if (day == UNDATED)
                return UNDATED;
            const QDate date = QDate::fromJulianDay(day);
            return QDate(date.year(), date.month(), 1).toJulianDay();
        }
        return day;
    }

  private:
    std::vector<ReportGroup> groups_;
    Qt::DayOfWeek first_day_;
};

template <class OnSession>
void read_sessions(const QString& path, log_bytes::LineBlockReader& reader,
                   OnSession&& on_session) {
    reader.open(path);
    QByteArrayView block;
    while (reader.next(block)) {
        log_bytes::LineCursor lines(block.data(), block.data() + block.size());
        QByteArrayView line;
        while (lines.next(line))
            if (const std::optional<SessionLine> session = read_session_line(line))
                on_session(*session);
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
    const Grouping& grouping;
    const DaySpan& span;
    LocalTimes& times;
    std::vector<Part>& parts;
};

void tally_session(const SessionLine& session, qint64 log, Reading& reading, Tally& one) {
    const std::optional<Stamp> start =
        session.start.isEmpty() ? std::nullopt : read_stamp(session.start);
    if (start) {
        one.first_day = std::min(one.first_day, start->date.toJulianDay());
        one.last_day = std::max(one.last_day, start->date.toJulianDay());
    } else if (!reading.span.all_time) {
        ++one.undated_left_out;
        return;
    }
    split_by_day(start, session.stop, session.own_seconds, reading.times, reading.parts);
    // Every key is a rising function of the day, so a group met again is the one just met: a
    // session counts once in each group its time falls into.
    std::optional<qint64> last_first;
    std::optional<PairKey> last_pair;
    for (const Part& part : reading.parts) {
        if (!reading.span.holds(part.day))
            continue;
        const qint64 first = reading.grouping.key(0, log, part.day);
        add_to(one.cell(first), first != last_first ? 1 : 0, part.seconds);
        last_first = first;
        if (reading.grouping.levels() > 1) {
            const PairKey pair{first, reading.grouping.key(1, log, part.day)};
            add_to(one.cell(pair), pair != last_pair ? 1 : 0, part.seconds);
            last_pair = pair;
        }
        add_to(one.total, 0, part.seconds);
    }
    if (last_first)
        ++one.total.sessions;
}

// The groups in their natural order: logs were numbered in text order, dates are days.
std::vector<ReportRow> rows_of(const Tally& all, const Grouping& grouping,
                               const std::vector<LogFile>& logs) {
    std::vector<std::pair<qint64, ReportFigures>> first(all.first.begin(), all.first.end());
    std::sort(first.begin(), first.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<PairKey, ReportFigures>> second(all.second.begin(), all.second.end());
    std::sort(second.begin(), second.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.first, a.first.second) < std::pair(b.first.first, b.first.second);
    });
    std::vector<ReportRow> rows;
    auto child = second.begin();
    for (const auto& [key, figures] : first) {
        ReportRow row{key_of(grouping.group(0), key, logs), figures, {}};
        for (; child != second.end() && child->first.first == key; ++child)
            row.children.push_back(
                ReportRow{key_of(grouping.group(1), child->first.second, logs), child->second, {}});
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

Report run_report(const ReportRequest& request) {
    const std::vector<LogFile> logs = chosen_logs(request.log_folder, request.log);
    const Grouping grouping(request);
    const DaySpan span(request.span);
    LocalTimes times(request.zone);
    std::vector<Part> parts;
    Reading reading{grouping, span, times, parts};
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    Tally all;
    Tally one;
    Report report;
    for (size_t index = 0; index < logs.size(); ++index) {
        one.clear();
        try {
            read_sessions(logs[index].path, reader, [&](const SessionLine& session) {
                tally_session(session, qint64(index), reading, one);
            });
        } catch (const LogStoreError& error) {
            report.unreadable << QFileInfo(logs[index].path).fileName() + QStringLiteral(": ") +
                                     error.reason();
            continue;
        }
        one.merge_into(all);
    }

    report.groups = {grouping.group(0)};
    if (grouping.levels() > 1)
        report.groups.push_back(grouping.group(1));
    report.span = request.span;
    report.first_day_of_week = request.first_day_of_week;
    report.total = all.total;
    report.undated_left_out = all.undated_left_out;
    if (all.first_day != UNDATED) {
        report.first_day = QDate::fromJulianDay(all.first_day);
        report.last_day = QDate::fromJulianDay(all.last_day);
    }
    report.rows = rows_of(all, grouping, logs);
    return report;
}

void for_each_report_session(const ReportRequest& request,
                             const std::function<void(const ReportSession&)>& visit) {
    const DaySpan span(request.span);
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    for (const LogFile& log : chosen_logs(request.log_folder, request.log)) {
        const auto on_session = [&](const SessionLine& session) {
            ReportSession row;
            row.start = session.start.isEmpty() ? std::nullopt : read_stamp(session.start);
            if (!span.holds(row.start ? row.start->date.toJulianDay() : UNDATED))
                return;
            row.log = log.name;
            row.start_text = session.start;
            row.stop_text = session.stop;
            row.stop = session.stop.isEmpty() ? std::nullopt : read_stamp(session.stop);
            row.seconds = session.own_seconds;
            row.recovered = session.recovered;
            visit(row);
        };
        try {
            read_sessions(log.path, reader, on_session);
        } catch (const LogStoreError& error) {
            throw LogStoreError(QFileInfo(log.path).fileName() + QStringLiteral(": ") +
                                error.reason());
        }
    }
}

} // namespace pellomar
