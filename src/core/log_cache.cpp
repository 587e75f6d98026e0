#include "log_cache.h"

#include "byte_text.h"
#include "log_store_error.h"

#include <QFileInfo>

namespace pellomar {

LogCache::LogCache(qint64 timestamp_resolution_ns)
    : resolution_ns_(std::max<qint64>(timestamp_resolution_ns, 1)) {}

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

LogFigures LogCache::figures(const QString& path, Pass& pass) {
    if (!entries_.contains(path))
        return read(path, pass.reader(), scan_figures);
    return figures({path, pass.folder_.identity(path)}, pass);
}

LogFigures LogCache::figures(const IdentifiedFile& file, Pass& pass) {
    if (const auto found = entries_.find(file.path); found != entries_.end()) {
        if (as_kept(file.identity) == found->identity) {
            found->used = generation_;
            return found->figures;
        }
    }
    return read(file.path, pass.reader(), scan_figures);
}

LogFigures LogCache::read(const QString& path, log_bytes::LineBlockReader& reader,
                          const BlockScan& scan) {
    // Taken before the file is opened: a change made after it, even within the same time
    // stamp, then falls inside the window below.
    const qint64 now = file_system_now_ns();
    LogFigures figures;
    std::optional<FileIdentity> identity;
    try {
        reader.open(path);
        identity = as_kept(file_identity(reader.file()));
        QByteArrayView block;
        while (reader.next(block)) {
            BlockFigures of_block;
            scan(block, of_block);
            add_block(figures, of_block);
        }
    } catch (const LogStoreError&) {
        entries_.remove(path);
        throw;
    }
    ++files_read_;
    // Changed this recently, the file may change again under the same time stamp: read it
    // again at the next use. A time stamp in the future counts as recent.
    if (identity && identity->modified_ns <= now - RACY_WINDOW_NS)
        entries_.insert(path, {*identity, figures, generation_});
    else
        entries_.remove(path);
    return figures;
}

void LogCache::forget(const QString& path) {
    entries_.remove(path);
}

void LogCache::forget_unused() {
    entries_.removeIf([this](const auto& entry) { return entry.value().used != generation_; });
    ++generation_;
}

namespace {

struct FolderFigures {
    qint64 logs = 0;
    qint64 total = 0;
    qint64 sessions = 0;
};

FolderFigures folder_figures(const QString& log_folder, LogCache& cache) {
    LogCache::Pass pass(log_folder);
    std::optional<std::vector<IdentifiedFile>> files =
        regular_files_in(log_folder, QLatin1String(".txt"));
    if (!files) {
        // The ordinary listing, with its errors: a folder that cannot be listed never reads
        // as one without logs.
        files.emplace();
        for (const QString& path : list_log_files(log_folder))
            files->push_back({path, std::nullopt});
    }
    FolderFigures folder;
    folder.logs = qint64(files->size());
    for (const IdentifiedFile& file : *files) {
        // A log that cannot be read is passed over whole, as a fresh reading does.
        LogFigures figures;
        try {
            figures = file.identity ? cache.figures(file, pass) : cache.figures(file.path, pass);
        } catch (const LogStoreError&) {
            continue;
        }
        folder.total = log_bytes::add_clamped(folder.total, figures.total_all);
        folder.sessions += figures.sessions;
    }
    cache.forget_unused();
    return folder;
}

} // namespace

qint64 calculate_total_all_logs(const QString& log_folder, LogCache& cache) {
    return folder_figures(log_folder, cache).total;
}

LogCounts count_logs_and_sessions(const QString& log_folder, LogCache& cache) {
    const FolderFigures folder = folder_figures(log_folder, cache);
    return {folder.logs, folder.sessions};
}

qint64 calculate_total(const QString& path, LogCache& cache) {
    if (!QFileInfo::exists(path)) {
        cache.forget(path);
        return 0;
    }
    LogCache::Pass pass;
    return cache.figures(path, pass).total_own;
}

} // namespace pellomar
