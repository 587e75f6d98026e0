#include "log_cache.h"

#include "byte_text.h"
#include "figure_scan.h"
#include "log_file.h"
#include "log_store_error.h"
#include "log_threads.h"
#include "statistics.h"

#include <QDirIterator>
#include <QFileInfo>
#include <mutex>

namespace pellomar {

namespace {

// The folders holding the targets of the folder's linked logs, so that a change to a target
// is reported too; nullopt when a link leads on through another link, whose retargeting no
// watch of these folders would see.
std::optional<QStringList> link_target_folders(const QString& log_folder) {
    QStringList folders;
    QDirIterator it(log_folder,
                    QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.fileName().endsWith(QLatin1String(".txt")) || !info.isSymbolicLink())
            continue;
        const QString target = info.symLinkTarget();
        const QString canonical = info.canonicalFilePath();
        // A link to nothing yet: the target's folder reports the target's arrival.
        if (!canonical.isEmpty() && canonical != target)
            return std::nullopt;
        const QString folder = QFileInfo(target).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

// What a folder's reading found for one log: figures kept or read, or why it could not be read.
struct Outcome {
    LogFigures figures;
    std::optional<LogCache::Reading> reading;
    std::optional<QString> failure;
};

// The logs at `to_read` (indexes into logs and outcomes) read on several threads, each with a
// reader of its own; nothing is kept yet.
// counts: 2.0x to 0.5x of a raw read of the folder on this machine (15 cores, 8 threads).
void read_on_threads(const LogCache& cache, const std::vector<LogVersions>& logs,
                     const std::vector<std::size_t>& to_read, std::vector<Outcome>& outcomes) {
    const std::size_t threads = log_reading_threads(to_read.size());
    std::vector<QByteArray> buffers(threads);
    std::vector<std::optional<log_bytes::LineBlockReader>> readers(threads);
    // Made before any thread starts, so the peak of memory does not depend on their timing.
    for (std::size_t worker = 0; worker < threads; ++worker)
        readers[worker].emplace(buffers[worker]);
    read_logs_on_threads(to_read.size(), threads, [&](std::size_t worker, std::size_t n) {
        Outcome& outcome = outcomes[to_read[n]];
        try {
            outcome.reading =
                cache.read_apart(logs[to_read[n]].path, *readers[worker], scan_figures);
        } catch (const LogStoreError& error) {
            outcome.failure = error.reason();
        }
    });
}

// The logs that have conflict copies, each read with them as one, on the cache's thread.
void read_with_copies(LogCache& cache, const std::vector<LogVersions>& logs,
                      std::vector<Outcome>& outcomes, log_bytes::LineBlockReader& reader) {
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (logs[i].copies.isEmpty())
            continue;
        try {
            outcomes[i].figures = cache.read(logs[i], reader, scan_figures);
        } catch (const LogStoreError& error) {
            outcomes[i].failure = error.reason();
        }
    }
}

} // namespace

LogCache::LogCache(qint64 timestamp_resolution_ns, FileClock clock)
    : resolution_ns_(std::max<qint64>(timestamp_resolution_ns, 1)), clock_(std::move(clock)) {}

void LogCache::set_change_watch(ChangeWatch watch) {
    watch_ = std::move(watch);
    watched_ = {};
}

std::optional<FileIdentity> LogCache::as_kept(std::optional<FileIdentity> identity) const {
    if (identity && resolution_ns_ > 1) {
        const auto coarse = [this](qint64 ns) {
            return ns - ((ns % resolution_ns_) + resolution_ns_) % resolution_ns_;
        };
        identity->modified_ns = coarse(identity->modified_ns);
        identity->changed_ns = coarse(identity->changed_ns);
    }
    return identity;
}

log_bytes::LineBlockReader& LogCache::Pass::reader() {
    if (!reader_)
        reader_.emplace(buffer_);
    return *reader_;
}

qint64 LogCache::pass_now(Pass& pass) const {
    if (!pass.now_ns_)
        pass.now_ns_ = clock_();
    return *pass.now_ns_;
}

LogFigures LogCache::figures(const QString& path, Pass& pass) {
    if (!entries_.contains(path))
        return read(path, pass.reader(), scan_figures);
    return figures({path, file_identity(path)}, pass);
}

const LogFigures* LogCache::kept(const IdentifiedFile& file, Pass& pass) {
    if (const auto found = entries_.find(file.path); found != entries_.end()) {
        // A change time ahead of the clock (set before the clock was put back) stops telling
        // changes apart once the clock reaches it.
        const bool still_ahead =
            !found->changed_ahead || found->identity.changed_ns >= pass_now(pass) + RACY_WINDOW_NS;
        if (still_ahead && as_kept(file.identity) == found->identity) {
            found->used = generation_;
            return &found->figures;
        }
    }
    return nullptr;
}

LogFigures LogCache::figures(const IdentifiedFile& file, Pass& pass) {
    if (const LogFigures* figures = kept(file, pass))
        return *figures;
    return read(file.path, pass.reader(), scan_figures);
}

LogFigures LogCache::read(const QString& path, log_bytes::LineBlockReader& reader,
                          const BlockScan& scan) {
    Reading reading;
    try {
        reading = read_apart(path, reader, scan);
    } catch (const LogStoreError&) {
        keep(path, nullptr);
        throw;
    }
    return keep(path, &reading);
}

LogCache::Reading LogCache::read_apart(const QString& path, log_bytes::LineBlockReader& reader,
                                       const BlockScan& scan) const {
    Reading reading;
    {
        // A clock of the caller's need not be safe to ask from several threads.
        static std::mutex clock_guard;
        const std::lock_guard lock(clock_guard);
        // Taken before the file is opened: a change made after it, even within the same time
        // stamp, then falls inside the window kept below.
        reading.started_ns = clock_();
    }
    reader.open(path);
    reading.identity = as_kept(file_identity(reader.file()));
    QByteArrayView block;
    while (reader.next(block)) {
        BlockFigures of_block;
        scan(block, of_block);
        add_block(reading.figures, of_block);
    }
    return reading;
}

LogFigures LogCache::keep(const QString& path, const Reading* reading) {
    if (!reading) {
        entries_.remove(path);
        return {};
    }
    ++files_read_;
    // Changed this close to its reading, the file may change again under the same time stamp:
    // read it again at the next use. The change time is the kernel's own, which no program can
    // set, unlike a modification time that a copy or touch may put in the future.
    const qint64 now = reading->started_ns;
    const std::optional<FileIdentity>& identity = reading->identity;
    if (identity && (identity->changed_ns <= now - RACY_WINDOW_NS ||
                     identity->changed_ns >= now + RACY_WINDOW_NS))
        entries_.insert(path,
                        {*identity, reading->figures, generation_, identity->changed_ns > now});
    else
        entries_.remove(path);
    return reading->figures;
}

LogFigures LogCache::read(const LogVersions& log, log_bytes::LineBlockReader& reader,
                          const BlockScan& scan) {
    if (log.copies.isEmpty())
        return read(log.path, reader, scan);
    entries_.remove(log.path);
    reader.open(log);
    LogFigures figures;
    QByteArrayView block;
    while (reader.next(block)) {
        BlockFigures of_block;
        scan(block, of_block);
        add_block(figures, of_block);
    }
    ++files_read_;
    return figures;
}

void LogCache::forget(const QString& path) {
    entries_.remove(path);
    watched_.own_totals.remove(path);
}

void LogCache::forget_unused() {
    entries_.removeIf([this](const auto& entry) { return entry.value().used != generation_; });
    ++generation_;
}

bool LogCache::cover(const QString& folder, const QStringList& target_folders) {
    watched_.folder = QDir::cleanPath(folder);
    watched_.target_folders = target_folders;
    watched_.figures.reset();
    watched_.own_totals.clear();
    watched_.trusted = watch_->cover(QStringList{folder} + target_folders);
    return watched_.trusted;
}

bool LogCache::unchanged(const QString& folder) {
    if (!watch_)
        return false;
    const bool same = watched_.folder == QDir::cleanPath(folder);
    if (watched_.trusted && same && !watch_->take_changes())
        return true;
    cover(folder, same ? watched_.target_folders : QStringList());
    return false;
}

LogCache::FolderFigures LogCache::scan_folder(const QString& log_folder, const Written* written) {
    Pass pass;
    ++folder_scans_;
    std::optional<std::vector<IdentifiedFile>> files =
        regular_files_in(log_folder, QLatin1String(".txt"));
    if (!files) {
        // The ordinary listing, with its errors: a folder that cannot be listed never reads
        // as one without logs.
        files.emplace();
        for (const QString& path : list_log_and_copy_files(log_folder))
            files->push_back({path, std::nullopt});
    }
    // Conflict copies are read with their logs, as one.
    QStringList paths;
    paths.reserve(qsizetype(files->size()));
    for (const IdentifiedFile& file : *files)
        paths << file.path;
    const std::vector<LogVersions> logs = group_conflict_copies(paths);
    // The kept figures first; the logs that have to be read are read on several threads, a
    // log with conflict copies on this one, and everything is added up in the folder's order,
    // as one thread would.
    std::vector<Outcome> outcomes(logs.size());
    std::vector<std::size_t> to_read;
    std::size_t next_file = 0;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        while ((*files)[next_file].path != logs[i].path)
            ++next_file;
        const IdentifiedFile& file = (*files)[next_file];
        const LogFigures* kept_figures = nullptr;
        if (!logs[i].copies.isEmpty())
            continue; // read below, with its copies
        if (written && file.path == written->path)
            kept_figures = &written->figures;
        else if (file.identity)
            kept_figures = kept(file, pass);
        else if (entries_.contains(file.path))
            kept_figures = kept({file.path, file_identity(file.path)}, pass);
        if (kept_figures)
            outcomes[i].figures = *kept_figures;
        else
            to_read.push_back(i);
    }
    read_on_threads(*this, logs, to_read, outcomes);
    read_with_copies(*this, logs, outcomes, pass.reader());
    FolderFigures folder;
    folder.logs = qint64(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
        Outcome& outcome = outcomes[i];
        // A log that cannot be read is passed over whole, as a fresh reading does.
        if (outcome.failure) {
            keep(logs[i].path, nullptr);
            folder.unread.push_back({log_name_of_file(logs[i].path), *outcome.failure});
            continue;
        }
        if (outcome.reading)
            outcome.figures = keep(logs[i].path, &*outcome.reading);
        folder.total = log_bytes::add_clamped(folder.total, outcome.figures.total_all);
        folder.sessions += outcome.figures.sessions;
    }
    forget_unused();
    return folder;
}

LogCache::FolderFigures LogCache::folder_figures(const QString& log_folder,
                                                 const Written* written) {
    if (unchanged(log_folder) && watched_.figures && !written)
        return *watched_.figures;
    if (watch_ && watched_.trusted) {
        // The targets of linked logs are watched before the logs are asked about, so that no
        // change falls between the two; a new link means covering again.
        const std::optional<QStringList> targets = link_target_folders(log_folder);
        if (!targets)
            cover(log_folder, {});
        else if (*targets != watched_.target_folders)
            cover(log_folder, *targets);
        if (!targets)
            watched_.trusted = false;
    }
    // Not kept after a write: a change by another program just after it would hide among
    // the notifications of the write itself. Nor while a log could not be read: what ends a
    // failure (a program letting go of the file, a disk coming back) need not change the folder.
    const bool keep = watch_ && watched_.trusted && !written;
    FolderFigures figures = scan_folder(log_folder, written);
    if (keep && figures.unread.empty())
        watched_.figures = figures;
    return figures;
}

qint64 LogCache::own_total(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.path();
    if (unchanged(folder)) {
        if (const auto found = watched_.own_totals.constFind(path);
            found != watched_.own_totals.cend())
            return *found;
    }
    qint64 total = 0;
    if (!info.exists()) {
        entries_.remove(path);
    } else if (const LogVersions log = log_versions_of(path); !log.copies.isEmpty()) {
        Pass pass;
        total = read(log, pass.reader(), scan_figures).total_own;
    } else {
        Pass pass;
        total = figures(path, pass).total_own;
    }
    // A linked log's target may change without a word from the log folder's watch.
    if (watch_ && watched_.trusted && watched_.folder == QDir::cleanPath(folder) &&
        !info.isSymbolicLink())
        watched_.own_totals.insert(path, total);
    return total;
}

qint64 calculate_total_all_logs(const QString& log_folder, LogCache& cache) {
    return cache.folder_figures(log_folder).total;
}

LogCounts count_logs_and_sessions(const QString& log_folder, LogCache& cache,
                                  const LogCache::Written* written) {
    LogCache::FolderFigures folder = cache.folder_figures(log_folder, written);
    return {folder.logs, folder.sessions, std::move(folder.unread)};
}

qint64 calculate_total(const QString& path, LogCache& cache) {
    return cache.own_total(path);
}

} // namespace pellomar
