// Measures the log store against raw reading (and, for the append, raw copying) of the same
// bytes in one run, then prints one verdict line per target.
#include "alloc_meter.h"
#include "change_watch.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_scan.h"
#include "report.h"
#include "report_model.h"
#include "report_output.h"
#include "statistics.h"
#include "synthetic_logs.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pellomar;

QString big_folder;
QString small_folder;
QString append_folder;
QString append_path;
QString copy_path;
QString changed_path; // one log of the big folder

// Logs are hours or years old when the program reads them, never changed within the last
// seconds, which the cache would read again at every tick.
void age_files(const QString& folder, qint64 seconds_ago) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const timespec when[2] = {{time(nullptr) - seconds_ago, 0},
                                  {time(nullptr) - seconds_ago, 0}};
        if (::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), when, 0) != 0)
            qFatal("cannot set the time of a benchmark log");
    }
}

// The baseline: list the folder and read every byte of every file, one read per file.
qint64 read_every_file(const QString& folder, QByteArray& buffer) {
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        buffer.resize(file.size());
        bytes += file.read(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    return bytes;
}

void baseline_read_all(benchmark::State& state) {
    QByteArray buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(read_every_file(big_folder, buffer));
}

// The total and the counts read afresh: with a cache still empty, every log is read.
void total_all_logs(benchmark::State& state) {
    for (auto _ : state) {
        LogCache cache;
        benchmark::DoNotOptimize(calculate_total_all_logs(big_folder, cache));
    }
}

void counts(benchmark::State& state) {
    for (auto _ : state) {
        LogCache cache;
        benchmark::DoNotOptimize(count_logs_and_sessions(big_folder, cache));
    }
}

void table_load(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(load_all_log_entries(big_folder));
}

// Start-up: the table, the total and the counts in one reading, with a cache still empty.
void first_load(benchmark::State& state) {
    for (auto _ : state) {
        LogCache cache;
        benchmark::DoNotOptimize(read_log_folder(big_folder, cache));
    }
}

// The compact view's tick with the entry empty, nothing changed since the last one.
void compact_tick(benchmark::State& state) {
    LogCache cache;
    calculate_total_all_logs(big_folder, cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(calculate_total_all_logs(big_folder, cache));
    if (cache.files_read() != 200)
        state.SkipWithError("the tick read logs that had not changed");
}

// The same tick on a folder the kernel watches: with nothing reported, the figures are reused
// without a word to the file system. Measured against the tick above, which asks about every log.
void compact_tick_watched(benchmark::State& state) {
    LogCache cache;
    cache.set_change_watch(kernel_change_watch());
    calculate_total_all_logs(big_folder, cache);
    calculate_total_all_logs(big_folder, cache);
    const qint64 scans = cache.folder_scans();
    for (auto _ : state)
        benchmark::DoNotOptimize(calculate_total_all_logs(big_folder, cache));
    if (cache.folder_scans() != scans)
        state.SkipWithError("a tick over a quiet watched folder asked about its logs");
}

void baseline_read_one(benchmark::State& state) {
    QByteArray buffer;
    for (auto _ : state) {
        QFile file(changed_path);
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        buffer.resize(file.size());
        benchmark::DoNotOptimize(file.read(buffer.data(), buffer.size()));
    }
}

// The tick after one log changed: its times move back and forth between two old ones, so that
// each tick finds it changed and none finds it too recent to keep.
void compact_tick_one_changed(benchmark::State& state) {
    LogCache cache;
    calculate_total_all_logs(big_folder, cache);
    const QByteArray path = QFile::encodeName(changed_path);
    long long flip = 0;
    for (auto _ : state) {
        const time_t when = time(nullptr) - 3600 - (++flip & 1);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
        benchmark::DoNotOptimize(calculate_total_all_logs(big_folder, cache));
    }
    if (cache.files_read() != 200 + flip)
        state.SkipWithError("the changed log was not read again at every tick");
}

// The times set above, without the tick: subtracted from the tick after one change.
void touch_one(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(changed_path);
    long long flip = 0;
    for (auto _ : state) {
        const time_t when = time(nullptr) - 3600 - (++flip & 1);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
    }
}

// The append's baseline: read the log once and write a copy of it, synced to disk.
void baseline_copy(benchmark::State& state) {
    for (auto _ : state) {
        QFile in(append_path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile out(copy_path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.flush();
        ::fsync(out.handle());
    }
}

// What the append pays after its rename so that the rename outlasts a power cut; part of the
// append's own time below, shown on its own.
void folder_sync(benchmark::State& state) {
    const QByteArray folder = QFile::encodeName(QFileInfo(append_path).absolutePath());
    for (auto _ : state) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
    }
}

// The whole append as STOP does it: clear read-only, append and rewrite, set read-only.
void append(benchmark::State& state) {
    const QString line = bench::sample_session_line();
    for (auto _ : state) {
        append_session_line(append_path, line);
        set_log_read_only(append_path);
    }
}

// STOP's work in the log store: the append, the log's total and the counts from the bytes it
// wrote, the read-only attribute.
void stop_100k(benchmark::State& state) {
    const QString line = bench::sample_session_line();
    LogCache cache;
    cache.set_change_watch(kernel_change_watch());
    const qint64 reads = cache.files_read();
    for (auto _ : state) {
        const LogCache::Written written{append_path, append_session_line(append_path, line)};
        benchmark::DoNotOptimize(written.figures.total_own);
        benchmark::DoNotOptimize(count_logs_and_sessions(append_folder, cache, &written));
        set_log_read_only(append_path);
    }
    if (cache.files_read() != reads)
        state.SkipWithError("STOP read the log back");
}

// The same as STOP did it before, reading the log back for its total and for the counts.
void stop_100k_read_back(benchmark::State& state) {
    const QString line = bench::sample_session_line();
    LogCache cache;
    for (auto _ : state) {
        append_session_line(append_path, line);
        benchmark::DoNotOptimize(calculate_total(append_path, cache));
        benchmark::DoNotOptimize(count_logs_and_sessions(append_folder, cache));
        set_log_read_only(append_path);
    }
}

// The floors of the readings: a plain loop over the bytes doing the least a reading needs, on
// one thread, for a target that this machine does not meet with its margin to be judged by.
// Each line in the program's layout gives its start day, its stop as a sortable key and its
// duration; other lines are only counted.
struct FloorLine {
    int day;
    long long stop_key;
    int seconds;
};

inline int two_digits(const char* p) {
    return (p[0] - '0') * 10 + (p[1] - '0');
}

template <class OnLine>
long long floor_scan(const QString& folder, QByteArray& buffer, OnLine&& on_line) {
    long long lines = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    int log = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        buffer.resize(file.size());
        const qint64 size = file.read(buffer.data(), buffer.size());
        const char* p = buffer.constData();
        const char* const end = p + std::max<qint64>(size, 0);
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!eol)
                eol = end;
            ++lines;
            if (eol - p >= 54 && p[2] == '-' && p[5] == '-' && p[40] == 'T') {
                const FloorLine line{
                    (two_digits(p + 6) * 12 + two_digits(p + 3)) * 31 + two_digits(p),
                    ((((two_digits(p + 26) * 12LL + two_digits(p + 23)) * 31 + two_digits(p + 20)) *
                          24 +
                      two_digits(p + 29)) *
                         60 +
                     two_digits(p + 32)) *
                            60 +
                        two_digits(p + 35),
                    two_digits(p + 46) * 3600 + two_digits(p + 49) * 60 + two_digits(p + 52)};
                on_line(log, line);
            }
            p = eol + 1;
        }
        ++log;
    }
    return lines;
}

// The report's floor: every line's duration added to its (log, day) cell.
void floor_report(benchmark::State& state) {
    QByteArray buffer;
    std::vector<long long> cells(size_t(256) * 100 * 12 * 31);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            floor_scan(big_folder, buffer, [&](int log, const FloorLine& line) {
                cells[size_t(log % 256) * 37200 + size_t(line.day)] += line.seconds;
            }));
        benchmark::DoNotOptimize(cells.data());
    }
}

// The first load's floor: the sessions counted, the durations summed and the newest
// MAX_TABLE_ROWS stops kept.
void floor_first_load(benchmark::State& state) {
    QByteArray buffer;
    for (auto _ : state) {
        std::vector<long long> newest; // a min-heap of the stops kept
        long long seconds = 0;
        benchmark::DoNotOptimize(floor_scan(big_folder, buffer, [&](int, const FloorLine& line) {
            seconds += line.seconds;
            if (newest.size() < size_t(MAX_TABLE_ROWS)) {
                newest.push_back(line.stop_key);
                std::push_heap(newest.begin(), newest.end(), std::greater<>());
            } else if (line.stop_key > newest.front()) {
                std::pop_heap(newest.begin(), newest.end(), std::greater<>());
                newest.back() = line.stop_key;
                std::push_heap(newest.begin(), newest.end(), std::greater<>());
            }
        }));
        benchmark::DoNotOptimize(seconds);
    }
}

// The Report window's and pellomar-report's heaviest reading: all time, by day then log.
void report_all_time(benchmark::State& state) {
    ReportRequest request;
    request.log_folder = big_folder;
    request.groups = {ReportGroup::day, ReportGroup::log};
    for (auto _ : state)
        benchmark::DoNotOptimize(run_report(request).total);
}

ReportRequest day_log_request(const QString& folder) {
    ReportRequest request;
    request.log_folder = folder;
    request.groups = {ReportGroup::log, ReportGroup::day};
    return request;
}

void report_day_log(benchmark::State& state) {
    const ReportRequest request = day_log_request(big_folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_report(request).total);
}

// A Report window of its usual size, its table a model in a tree view.
struct WindowTable {
    WindowTable() {
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.resize(730, 400);
    }
    ReportModel model;
    QTreeView view;
};

// The window's work from a choice to its table painted: the reading and its shown order (the
// reading's thread), the model given the report, the view laid out and painted (the GUI thread).
void show_in_window(WindowTable& table, const ReportRequest& request) {
    auto report = std::make_shared<Report>(run_report(request));
    ReportOrder order = report_order(*report, GROUP_COLUMN, Qt::AscendingOrder);
    table.model.set_report(std::move(report), std::move(order));
    benchmark::DoNotOptimize(table.view.grab().size());
}

void report_window_day_log(benchmark::State& state) {
    const ReportRequest request = day_log_request(big_folder);
    WindowTable table;
    for (auto _ : state)
        show_in_window(table, request);
}

// The heap the window holds and takes beyond the report it shows, and the report's own.
std::pair<qint64, qint64> window_memory(const QString& folder) {
    const ReportRequest request = day_log_request(folder);
    WindowTable table;
    show_in_window(table, request); // page cache warm, the view's own first allocations made
    table.model.set_report(nullptr, {});
    const std::int64_t before = bench::heap_in_use();
    auto report = std::make_shared<Report>(run_report(request));
    const std::int64_t with_report = bench::heap_in_use();
    bench::reset_heap_peak();
    ReportOrder order = report_order(*report, GROUP_COLUMN, Qt::AscendingOrder);
    table.model.set_report(std::move(report), std::move(order));
    benchmark::DoNotOptimize(table.view.grab().size());
    return {bench::heap_peak() - with_report, with_report - before};
}

// An output written to a file as pellomar-report writes it, the reading included.
template <class Write> void write_to_file(const QString& path, Write&& write) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        qFatal("cannot write the benchmark's output");
    write([&file](QByteArrayView bytes) {
        if (file.write(bytes.data(), bytes.size()) != bytes.size())
            qFatal("cannot write the benchmark's output");
    });
}

QString output_path;

void report_csv_day_log(benchmark::State& state) {
    const ReportRequest request = day_log_request(big_folder);
    for (auto _ : state)
        write_to_file(output_path,
                      [&](const ByteSink& sink) { write_report_csv(run_report(request), sink); });
}

void session_export(benchmark::State& state) {
    ReportRequest request;
    request.log_folder = big_folder;
    for (auto _ : state)
        write_to_file(output_path, [&](const ByteSink& sink) { write_session_csv(request, sink); });
}

// The session export's floor: every log read and the export's bytes written to a file in the
// same pieces, nothing formatted.
void floor_session_export(benchmark::State& state) {
    ReportRequest request;
    request.log_folder = big_folder;
    write_to_file(output_path, [&](const ByteSink& sink) { write_session_csv(request, sink); });
    const QByteArray piece(1024 * 1024, 'x');
    const qint64 size = QFileInfo(output_path).size();
    QByteArray buffer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_every_file(big_folder, buffer));
        write_to_file(output_path, [&](const ByteSink& sink) {
            for (qint64 left = size; left > 0; left -= piece.size())
                sink(QByteArrayView(piece).first(std::min<qint64>(left, piece.size())));
        });
    }
}

// Peak heap of each output of a report by log then day beyond the report itself: the same at
// any number of rows.
qint64 peak_extra_memory_of_output(const QString& folder, const char* output) {
    const Report report = run_report(day_log_request(folder));
    const auto write = [&] {
        write_to_file(output_path, [&](const ByteSink& sink) {
            if (std::strcmp(output, "csv") == 0)
                write_report_csv(report, sink);
            else if (std::strcmp(output, "json") == 0)
                write_report_json(report, sink);
            else
                write_report_text_table(report, sink);
        });
    };
    write();
    const std::int64_t before = bench::heap_in_use();
    bench::reset_heap_peak();
    write();
    return bench::heap_peak() - before;
}

// Peak heap of a report by month then log: the same groups at any number of sessions, so what
// grows with the sessions is what the reading itself keeps.
qint64 peak_extra_memory_of_report(const QString& folder) {
    ReportRequest request;
    request.log_folder = folder;
    request.groups = {ReportGroup::month, ReportGroup::log};
    benchmark::DoNotOptimize(run_report(request).total); // page cache warm
    const std::int64_t before = bench::heap_in_use();
    bench::reset_heap_peak();
    benchmark::DoNotOptimize(run_report(request).total);
    return bench::heap_peak() - before;
}

// The session export writes as it reads: its heap must not grow with the sessions it writes.
qint64 peak_extra_memory_of_session_export(const QString& folder, const QString& out_path) {
    ReportRequest request;
    request.log_folder = folder;
    save_session_csv(request, out_path); // page cache warm
    const std::int64_t before = bench::heap_in_use();
    bench::reset_heap_peak();
    save_session_csv(request, out_path);
    return bench::heap_peak() - before;
}

// Keeps the fastest repetition of each benchmark: the least disturbed by the rest of the machine.
class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double per_iteration = run.real_accumulated_time / double(run.iterations);
            const std::string name = run.run_name.function_name;
            const auto found = seconds.find(name);
            if (found == seconds.end() || per_iteration < found->second)
                seconds[name] = per_iteration;
        }
    }
};

qint64 peak_extra_memory_of_table_load(const QString& folder) {
    benchmark::DoNotOptimize(load_all_log_entries(folder)); // page cache warm
    const std::int64_t before = bench::heap_in_use();
    bench::reset_heap_peak();
    {
        const auto rows = load_all_log_entries(folder);
        benchmark::DoNotOptimize(rows.data());
    }
    return bench::heap_peak() - before;
}

// The first load with the cache it fills, which stays as long as the program runs.
qint64 peak_extra_memory_of_first_load(const QString& folder) {
    const std::int64_t before = bench::heap_in_use();
    bench::reset_heap_peak();
    {
        LogCache cache;
        const FolderReading reading = read_log_folder(folder, cache);
        benchmark::DoNotOptimize(reading.entries.data());
    }
    return bench::heap_peak() - before;
}

bool verdict(const char* name, double ratio, double limit) {
    const bool ok = ratio <= limit;
    std::printf("target %s %.2f <= %g %s\n", name, ratio, limit, ok ? "ok" : "FAIL");
    return ok;
}

// The heap a STOP's append takes at its peak over a log of one very long line, per byte of
// the log: the whole file is read and written once, so about two.
double long_line_append_memory(const QString& folder) {
    const QString path = folder + QStringLiteral("/Long.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write("01-01-25 10:00:00 | 01-01-25 11:00:00 | TIME: 01:00:00 | ");
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 32; ++i)
        file.write(chunk);
    file.write("\nTOTAL: 01:00:00\n");
    file.close();
    const double size = double(QFileInfo(path).size());
    bench::reset_heap_peak();
    const std::int64_t before = bench::heap_in_use();
    append_session_line(path,
                        QStringLiteral("01-01-25 12:00:00 | 01-01-25 13:00:00 | TIME: 01:00:00"));
    return double(bench::heap_peak() - before) / size;
}

} // namespace

int main(int argc, char** argv) {
    // The Report window's table is measured on widgets, drawn off any screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    const QApplication application(qt_argc, argv);
    const QString here = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QTemporaryDir data(here + QStringLiteral("/bench-data-XXXXXX"));
    if (!data.isValid()) {
        std::fprintf(stderr, "cannot make a data folder beside the benchmark\n");
        return 1;
    }
    big_folder = data.filePath("big");
    small_folder = data.filePath("small");
    append_folder = data.filePath("append");
    std::printf("Generating logs...\n");
    const long long big_sessions = bench::write_synthetic_folder(big_folder, {200, 5000}, 1);
    const long long small_sessions = bench::write_synthetic_folder(small_folder, {200, 50}, 2);
    bench::write_synthetic_folder(append_folder, {1, 100000}, 3);
    append_path = append_folder + QStringLiteral("/Project 000.txt");
    changed_path = big_folder + QStringLiteral("/Project 100.txt");
    age_files(big_folder, 86400);
    age_files(small_folder, 86400);
    copy_path = data.filePath("copy.txt");
    output_path = data.filePath("output.csv");
    // Past the window in which a log changed just before its reading is read again each time:
    // the logs a user keeps were last changed long before.
    QThread::msleep(2500);
    QByteArray warm;
    const qint64 big_bytes = read_every_file(big_folder, warm);
    std::printf("%lld sessions in 200 logs, %.1f MB; append log of 100000 sessions, %.1f MB\n",
                big_sessions, double(big_bytes) / 1e6, double(QFileInfo(append_path).size()) / 1e6);

    // Repetitions interleaved at random and the fastest kept: the machine may be busy with
    // other work, and a ratio must not depend on which benchmark ran in a quiet moment.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char min_time[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {interleave, min_time});
    int args_count = int(args.size());
    benchmark::Initialize(&args_count, args.data());
    for (const auto& [name, function] :
         std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"baseline_read_all", baseline_read_all},
             {"total_all_logs", total_all_logs},
             {"counts", counts},
             {"table_load", table_load},
             {"first_load", first_load},
             {"compact_tick", compact_tick},
             {"compact_tick_watched", compact_tick_watched},
             {"baseline_read_one", baseline_read_one},
             {"touch_one", touch_one},
             {"compact_tick_one_changed", compact_tick_one_changed},
             {"baseline_copy", baseline_copy},
             {"folder_sync", folder_sync},
             {"append", append},
             {"stop_100k", stop_100k},
             {"stop_100k_read_back", stop_100k_read_back},
             {"report_all_time", report_all_time},
             {"report_day_log", report_day_log},
             {"floor_report", floor_report},
             {"floor_first_load", floor_first_load},
             {"report_window_day_log", report_window_day_log},
             {"report_csv_day_log", report_csv_day_log},
             {"session_export", session_export},
             {"floor_session_export", floor_session_export}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(10);
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto time_of = [&](const char* name) { return collector.seconds[name]; };
    const double read = time_of("baseline_read_all");
    const double copy = time_of("baseline_copy");
    const double r_total = time_of("total_all_logs") / read;
    const double r_counts = time_of("counts") / read;
    const double r_table = time_of("table_load") / read;
    const double r_append = time_of("append") / copy;
    const double tick = time_of("compact_tick");
    const double read_one = time_of("baseline_read_one");
    const double tick_changed = time_of("compact_tick_one_changed") - time_of("touch_one");
    const double r_first = time_of("first_load") / read;
    const double r_tick = tick / read;
    const double r_tick_changed = tick_changed / (read_one + tick);
    const double r_tick_watched = time_of("compact_tick_watched") / tick;
    const double r_stop = time_of("stop_100k") / copy;
    const double r_stop_before = time_of("stop_100k_read_back") / copy;
    const double r_report = time_of("report_all_time") / read;
    const double r_window = time_of("report_window_day_log") / time_of("report_day_log");
    const double r_csv = time_of("report_csv_day_log") / read;
    const double r_export = time_of("session_export") / read;

    bench::start_alloc_meter();
    const qint64 memory_small = peak_extra_memory_of_table_load(small_folder);
    const qint64 memory_big = peak_extra_memory_of_table_load(big_folder);
    const qint64 first_memory_small = peak_extra_memory_of_first_load(small_folder);
    const qint64 first_memory_big = peak_extra_memory_of_first_load(big_folder);
    const qint64 report_memory_small = peak_extra_memory_of_report(small_folder);
    const qint64 report_memory_big = peak_extra_memory_of_report(big_folder);
    const QString export_path = data.filePath("sessions.csv");
    const qint64 export_memory_small =
        peak_extra_memory_of_session_export(small_folder, export_path);
    const qint64 export_memory_big = peak_extra_memory_of_session_export(big_folder, export_path);
    const auto [window_extra, window_report] = window_memory(big_folder);
    std::map<std::string, std::pair<qint64, qint64>> output_memory;
    for (const char* output : {"csv", "json", "table"})
        output_memory[output] = {peak_extra_memory_of_output(small_folder, output),
                                 peak_extra_memory_of_output(big_folder, output)};

    std::printf("\nFastest repetition, and its ratio to the baseline measured in this run:\n");
    std::printf("  baseline_read_all  %8.2f ms\n", read * 1e3);
    std::printf("  total_all_logs     %8.2f ms  %.2fx\n", time_of("total_all_logs") * 1e3, r_total);
    std::printf("  counts             %8.2f ms  %.2fx\n", time_of("counts") * 1e3, r_counts);
    std::printf("  table_load         %8.2f ms  %.2fx\n", time_of("table_load") * 1e3, r_table);
    std::printf("  first_load         %8.2f ms  %.2fx\n", time_of("first_load") * 1e3, r_first);
    std::printf("  compact_tick       %8.3f ms  %.3fx\n", tick * 1e3, r_tick);
    std::printf("  tick, watched      %8.4f ms  %.4fx of the tick that asks about every log\n",
                time_of("compact_tick_watched") * 1e3, r_tick_watched);
    std::printf("  baseline_read_one  %8.3f ms\n", read_one * 1e3);
    std::printf("  tick, one changed  %8.3f ms  %.2fx of reading it and the unchanged tick\n",
                tick_changed * 1e3, r_tick_changed);
    std::printf("  report_all_time    %8.2f ms  %.2fx\n", time_of("report_all_time") * 1e3,
                r_report);
    std::printf("  floor_report       %8.2f ms  %.2fx, the least a report needs, one thread\n",
                time_of("floor_report") * 1e3, time_of("floor_report") / read);
    std::printf("  floor_first_load   %8.2f ms  %.2fx, the least a first load needs, one thread\n",
                time_of("floor_first_load") * 1e3, time_of("floor_first_load") / read);
    std::printf("  report_day_log     %8.2f ms  %.2fx\n", time_of("report_day_log") * 1e3,
                time_of("report_day_log") / read);
    std::printf("  report window      %8.2f ms  %.2fx of the report\n",
                time_of("report_window_day_log") * 1e3, r_window);
    std::printf("  report_csv_day_log %8.2f ms  %.2fx\n", time_of("report_csv_day_log") * 1e3,
                r_csv);
    std::printf("  session_export     %8.2f ms  %.2fx\n", time_of("session_export") * 1e3,
                r_export);
    std::printf(
        "  floor_export       %8.2f ms  %.2fx, the logs read and the export's bytes written\n",
        time_of("floor_session_export") * 1e3, time_of("floor_session_export") / read);
    std::printf("  baseline_copy      %8.2f ms\n", copy * 1e3);
    std::printf("  append             %8.2f ms  %.2fx\n", time_of("append") * 1e3, r_append);
    std::printf("  of it folder_sync  %8.2f ms  %.2fx of the baseline\n",
                time_of("folder_sync") * 1e3, time_of("folder_sync") / copy);
    std::printf("  stop_100k          %8.2f ms  %.2fx\n", time_of("stop_100k") * 1e3, r_stop);
    std::printf("  reading it back    %8.2f ms  %.2fx, STOP as it was\n",
                time_of("stop_100k_read_back") * 1e3, r_stop_before);
    bool all_ok = true;
    if (bench::alloc_meter_available()) {
        std::printf("  table_load peak extra heap: %lld KB at %lld sessions, %lld KB at %lld\n",
                    memory_small / 1024, small_sessions, memory_big / 1024, big_sessions);
        std::printf("  first_load peak extra heap: %lld KB at %lld sessions, %lld KB at %lld\n",
                    first_memory_small / 1024, small_sessions, first_memory_big / 1024,
                    big_sessions);
        std::printf("  report peak extra heap:     %lld KB at %lld sessions, %lld KB at %lld\n",
                    report_memory_small / 1024, small_sessions, report_memory_big / 1024,
                    big_sessions);
        std::printf("  session export peak heap:   %lld KB at %lld sessions, %lld KB at %lld\n",
                    export_memory_small / 1024, small_sessions, export_memory_big / 1024,
                    big_sessions);
        std::printf("  report window extra heap:   %lld KB beside the report's %lld KB\n",
                    window_extra / 1024, window_report / 1024);
        for (const auto& [output, memory] : output_memory)
            std::printf("  %-5s output peak heap:    %lld KB at %lld sessions, %lld KB at %lld\n",
                        output.c_str(), memory.first / 1024, small_sessions, memory.second / 1024,
                        big_sessions);
    }
    std::printf("\n");
    all_ok &= verdict("total_all_logs", r_total, 2.5);
    all_ok &= verdict("counts", r_counts, 2.0);
    all_ok &= verdict("table_load", r_table, 4.0);
    all_ok &= verdict("append", r_append, 3.0);
    all_ok &= verdict("first_load", r_first, 4.0);
    all_ok &= verdict("compact_tick", r_tick, 0.1);
    all_ok &= verdict("compact_tick_one_changed", r_tick_changed, 1.5);
    all_ok &= verdict("compact_tick_watched", r_tick_watched, 0.05);
    all_ok &= verdict("stop_100k", r_stop, 2.2);
    all_ok &= verdict("report_all_time", r_report, 3.0);
    all_ok &= verdict("report_window_day_log", r_window, 1.5);
    all_ok &= verdict("report_csv_day_log", r_csv, 20.0);
    all_ok &= verdict("session_export", r_export, 20.0);
    if (bench::alloc_meter_available()) {
        all_ok &= verdict("table_memory",
                          double(memory_big) / double(std::max<qint64>(memory_small, 1)), 2.0);
        all_ok &= verdict(
            "first_load_memory",
            double(first_memory_big) / double(std::max<qint64>(first_memory_small, 1)), 2.0);
        all_ok &= verdict(
            "report_memory",
            double(report_memory_big) / double(std::max<qint64>(report_memory_small, 1)), 2.0);
        all_ok &= verdict(
            "session_export_memory",
            double(export_memory_big) / double(std::max<qint64>(export_memory_small, 1)), 2.0);
        all_ok &= verdict("report_window_memory",
                          double(window_extra) / double(std::max<qint64>(window_report, 1)), 2.0);
        for (const auto& [output, memory] : output_memory)
            all_ok &=
                verdict(("report_" + output + "_memory").c_str(),
                        double(memory.second) / double(std::max<qint64>(memory.first, 1)), 2.0);
        all_ok &= verdict("long_line_append_memory", long_line_append_memory(data.path()), 3.0);
    } else {
        std::printf("target long_line_append_memory not measured on this C library\n");
        std::printf("target table_memory not measured on this C library\n");
        std::printf("target first_load_memory not measured on this C library\n");
        std::printf("target report_memory not measured on this C library\n");
        std::printf("target session_export_memory not measured on this C library\n");
        std::printf("target report_window_memory not measured on this C library\n");
        for (const char* output : {"csv", "json", "table"})
            std::printf("target report_%s_memory not measured on this C library\n", output);
    }
    return all_ok ? 0 : 1;
}
