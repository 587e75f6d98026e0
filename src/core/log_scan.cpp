#include "log_scan.h"

#include "block_reader.h"
#include "byte_text.h"
#include "duration_text.h"
#include "figure_scan.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "log_threads.h"
#include "session_line.h"
#include "statistics.h"
#include "vector_scan.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <optional>

namespace pellomar {

namespace {

// A readable stop text is a time stamp as the table reads it (read_stamp_fields); every other
// stop text ranks below every readable one.
constexpr qint64 UNREADABLE_STOP = -1;

qint64 stop_order_key(QByteArrayView text) {
    const std::optional<StampFields> f = read_stamp_fields(text);
    if (!f)
        return UNREADABLE_STOP;
    return ((((qint64(f->year) * 100 + f->month) * 100 + f->day) * 100 + f->hour) * 100 +
            f->minute) *
               100 +
           f->second;
}

// Byte order of UTF-8 is code point order.
int compare_bytes(QByteArrayView a, QByteArrayView b) {
    const qsizetype common = std::min(a.size(), b.size());
    if (const int c = common ? std::memcmp(a.data(), b.data(), size_t(common)) : 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

struct RowKey {
    qint64 stop_key;
    QByteArrayView log_name;
    QByteArrayView start;
    QByteArrayView duration;
};

bool ranks_before(const RowKey& a, const RowKey& b) {
    if (a.stop_key != b.stop_key)
        return a.stop_key > b.stop_key;
    if (const int c = compare_bytes(a.log_name, b.log_name))
        return c > 0;
    if (const int c = compare_bytes(a.start, b.start))
        return c > 0;
    return compare_bytes(a.duration, b.duration) > 0;
}

QByteArray normalised_duration(qint64 seconds) {
    return log_bytes::format_duration_bytes(seconds);
}

struct Candidate {
    qint64 stop_key;
    QByteArray log_name;
    QByteArray start;
    QByteArray stop;
    QByteArray duration;

    RowKey key() const { return {stop_key, log_name, start, duration}; }
};

TableEntry to_entry(const Candidate& c) {
    return {QString::fromUtf8(c.log_name), QString::fromUtf8(c.start), QString::fromUtf8(c.stop),
            QString::fromUtf8(c.duration)};
}

// Keeps only the best rows while scanning, so memory stays flat however many sessions the
// logs hold. A heap with the worst kept row on top: most lines lose to it on the stop alone.
// A floor (the worst row kept over the logs read before) turns away lines that could never
// make the cut, while the rows of one log stay apart until its file has been read whole.
class BestRows {
  public:
    explicit BestRows(std::size_t limit, const Candidate* floor = nullptr)
        : limit_(limit), floor_(floor) {}

    // Throws LogStoreError when the file cannot be read.
    void offer_file(log_bytes::LineBlockReader& reader, const LogVersions& log,
                    const QByteArray& log_name) {
        reader.open(log);
        QByteArrayView block;
        while (reader.next(block))
            offer_newest_first(block, log_name);
    }

    // The rows and the log's figures from one scan of the block, in file order.
    // Two passes over a block still in the processor's cache: the figures' kernel takes the
    // whole block in one call, where a pass shared with the table stops at every line it offers.
    void offer_block_with_figures(QByteArrayView block, const QByteArray& log_name,
                                  BlockFigures& figures) {
        scan_figures(block, figures);
        offer_newest_first(block, log_name);
    }

    void merge(BestRows&& other) {
        for (Candidate& c : other.heap_) {
            if (admits(c.key()))
                insert(std::move(c));
        }
        other.heap_.clear();
    }

    // The worst kept row once the rows are full, else none.
    const Candidate* worst_if_full() const { return full() ? &heap_.front() : nullptr; }

    std::vector<TableEntry> take() {
        std::sort(heap_.begin(), heap_.end(), worse_on_top);
        std::vector<TableEntry> entries;
        entries.reserve(heap_.size());
        for (const Candidate& c : heap_)
            entries.push_back(to_entry(c));
        heap_.clear();
        return entries;
    }

  private:
    static bool worse_on_top(const Candidate& a, const Candidate& b) {
        return ranks_before(a.key(), b.key());
    }

    bool full() const { return heap_.size() >= limit_; }

    // Cheap test on the stop alone: false when the row surely loses.
    // Stops below this can never make the cut.
    qint64 threshold() const {
        if (limit_ == 0)
            return std::numeric_limits<qint64>::max();
        qint64 lowest = std::numeric_limits<qint64>::min();
        if (floor_)
            lowest = floor_->stop_key;
        if (full())
            lowest = std::max(lowest, heap_.front().stop_key);
        return lowest;
    }

    bool may_admit(qint64 stop_key) const {
        if (limit_ == 0 || (floor_ && stop_key < floor_->stop_key))
            return false;
        return !full() || stop_key >= heap_.front().stop_key;
    }

    bool admits(const RowKey& key) const {
        if (limit_ == 0 || (floor_ && !ranks_before(key, floor_->key())))
            return false;
        return !full() || ranks_before(key, heap_.front().key());
    }

    void insert(Candidate&& c) {
        if (full()) {
            std::pop_heap(heap_.begin(), heap_.end(), worse_on_top);
            heap_.pop_back();
        }
        heap_.push_back(std::move(c));
        std::push_heap(heap_.begin(), heap_.end(), worse_on_top);
    }

    // Line by line; a line the program wrote that cannot make the cut is passed over on its
    // stop alone, read through its known layout.
    // Logs are mostly written in time order, so the newest lines of a block are near its end:
    // offered first, they raise the bar the rest is passed over against. The order of offering
    // does not change which rows are kept.
    void offer_newest_first(QByteArrayView block, const QByteArray& log_name) {
        const char* const begin = block.data();
        const char* const end = begin + block.size();
        const char* split = log_bytes::line_end(end - block.size() / 8, end);
        split = log_bytes::after_line_end(split, end);
        offer_block(QByteArrayView(split, end), log_name);
        offer_block(QByteArrayView(begin, split), log_name);
    }

    void offer_block(QByteArrayView block, const QByteArray& log_name) {
        const char* p = block.data();
        const char* const end = p + block.size();
        while (p < end) {
            p = log_bytes::skip_plain_stops_below(p, end, threshold());
            if (p == end)
                break;
            const char* const stop = log_bytes::line_end(p, end);
            offer_line(QByteArrayView(p, stop), log_name);
            p = log_bytes::after_line_end(stop, end);
        }
    }

    // The line as the one reader of a session line takes it; the stop is looked at first, as
    // most lines lose on it alone.
    void offer_line(QByteArrayView line, const QByteArray& log_name) {
        const std::optional<SessionFields> fields = read_session_fields(line);
        if (!fields)
            return;
        const qint64 stop_key = stop_order_key(fields->stop);
        if (!may_admit(stop_key))
            return;
        const std::optional<SessionLine> session = read_session_line(line);
        if (!session || !session->table_seconds)
            return;
        QByteArray duration = normalised_duration(*session->table_seconds);
        if (!admits({stop_key, log_name, session->start, duration}))
            return;
        if (heap_.capacity() == 0)
            heap_.reserve(limit_);
        insert({stop_key, log_name, session->start.toByteArray(), session->stop.toByteArray(),
                std::move(duration)});
    }

    std::size_t limit_;
    const Candidate* floor_;
    std::vector<Candidate> heap_;
};

} // namespace

FolderReading read_log_folder(const QString& log_folder, LogCache& cache) {
    FolderReading reading;
    const std::vector<LogVersions> logs = list_logs(log_folder);
    reading.counts.total_logs = qint64(logs.size());
    // The logs read on several threads, each keeping the best rows of the logs it read; a log
    // with conflict copies is read with them, as one, on this thread; the figures and the
    // cache's entries are taken in the folder's order once all are read.
    // first_load: 3.7x to 1.2x of a raw read of the folder on this machine (15 cores, 8 threads).
    struct Worker {
        BestRows best{MAX_TABLE_ROWS};
        QByteArray buffer;
        std::optional<log_bytes::LineBlockReader> reader;
    };
    struct Outcome {
        std::optional<LogCache::Reading> reading;
        std::optional<LogFigures> with_copies;
        QString failure;
    };
    std::vector<std::size_t> alone;
    for (std::size_t log = 0; log < logs.size(); ++log) {
        if (logs[log].copies.isEmpty())
            alone.push_back(log);
        else
            reading.with_copies.push_back(logs[log]);
    }
    const std::size_t threads = log_reading_threads(alone.size());
    std::vector<Worker> workers(threads);
    // Every buffer made before any thread starts, so the peak of memory does not depend on
    // how many threads took a log.
    for (Worker& worker : workers)
        worker.reader.emplace(worker.buffer);
    std::vector<Outcome> outcomes(logs.size());
    const LogCache& reader_of_logs = cache;
    read_logs_on_threads(alone.size(), threads, [&](std::size_t w, std::size_t n) {
        Worker& worker = workers[w];
        const std::size_t log = alone[n];
        const QString& path = logs[log].path;
        const QByteArray name = log_name_of_file(path).toUtf8();
        BestRows of_log(MAX_TABLE_ROWS, worker.best.worst_if_full());
        try {
            outcomes[log].reading = reader_of_logs.read_apart(
                path, *worker.reader, [&](QByteArrayView block, BlockFigures& f) {
                    of_log.offer_block_with_figures(block, name, f);
                });
        } catch (const LogStoreError& error) {
            outcomes[log].failure = error.reason();
            return;
        }
        worker.best.merge(std::move(of_log));
    });
    BestRows best(MAX_TABLE_ROWS);
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    for (std::size_t log = 0; log < logs.size(); ++log) {
        if (logs[log].copies.isEmpty())
            continue;
        const QByteArray name = log_name_of_file(logs[log].path).toUtf8();
        BestRows of_log(MAX_TABLE_ROWS, best.worst_if_full());
        try {
            outcomes[log].with_copies =
                cache.read(logs[log], reader, [&](QByteArrayView block, BlockFigures& f) {
                    of_log.offer_block_with_figures(block, name, f);
                });
        } catch (const LogStoreError& error) {
            outcomes[log].failure = error.reason();
            continue;
        }
        best.merge(std::move(of_log));
    }
    for (std::size_t log = 0; log < logs.size(); ++log) {
        const QString& path = logs[log].path;
        const Outcome& outcome = outcomes[log];
        if (!outcome.reading && !outcome.with_copies) {
            if (logs[log].copies.isEmpty())
                cache.keep(path, nullptr);
            reading.counts.unread.push_back({log_name_of_file(path), outcome.failure});
            continue;
        }
        const LogFigures figures =
            outcome.with_copies ? *outcome.with_copies : cache.keep(path, &*outcome.reading);
        reading.total = log_bytes::add_clamped(reading.total, figures.total_all);
        reading.counts.total_sessions += figures.sessions;
    }
    cache.forget_unused();
    for (Worker& worker : workers)
        best.merge(std::move(worker.best));
    reading.entries = best.take();
    return reading;
}

std::vector<TableEntry> load_all_log_entries(const QString& log_folder) {
    BestRows best(MAX_TABLE_ROWS);
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    for (const LogVersions& log : list_logs(log_folder)) {
        const QString name = log_name_of_file(log.path);
        BestRows of_log(MAX_TABLE_ROWS, best.worst_if_full());
        try {
            of_log.offer_file(reader, log, name.toUtf8());
        } catch (const LogStoreError&) {
            continue;
        }
        best.merge(std::move(of_log));
    }
    return best.take();
}

std::vector<TableEntry> load_table_entries(const QString& log_folder, const QString& entry_text) {
    const QString name = typed_log_name(entry_text);
    if (name.isEmpty())
        return load_all_log_entries(log_folder);
    const std::optional<QString> path = log_file_for_name(log_folder, name);
    if (!path || !log_file_exists(log_folder, name))
        return {};
    BestRows best(MAX_TABLE_ROWS);
    QByteArray buffer;
    log_bytes::LineBlockReader reader(buffer);
    best.offer_file(reader, log_versions_of(*path), name.toUtf8());
    return best.take();
}

} // namespace pellomar
