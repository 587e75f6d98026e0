// Each log's figures kept in memory between readings, so that a tick over a folder where
// nothing changed reads no log.
//
// Without change notification, a kept figure is used only while its file's identity (device,
// inode, size, modification and change time) is what it was when read, and never for a file
// changed so shortly before its reading that a later change could carry the same time stamp.
// With a trusted change watch on the log folder, the figures of the whole folder are kept as
// long as the kernel reports no change in it, and reused without asking the file system
// anything. Either way every result is the one a fresh reading gives. Nothing is written.
#pragma once

#include "block_reader.h"
#include "change_watch.h"
#include "file_identity.h"
#include "log_figures.h"
#include "statistics.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pellomar {

class LogCache {
  public:
    // FAT keeps modification times in steps of 2 s, the coarsest in use.
    static constexpr qint64 RACY_WINDOW_NS = 2'000'000'000;

    // The system's time in nanoseconds since the epoch, the clock change times come from.
    using FileClock = std::function<qint64()>;

    // The file times are taken as a file system of this resolution would keep them; tests use
    // a coarse one to show the changes that time stamps alone cannot tell, and a clock of
    // their own to make a file written just now count as written long ago.
    explicit LogCache(qint64 timestamp_resolution_ns = 1, FileClock clock = file_system_now_ns);

    // From now on the folder's figures are kept while this watch reports no change.
    void set_change_watch(ChangeWatch watch);

    // Fills figures from one block of the file being read.
    using BlockScan = std::function<void(QByteArrayView block, BlockFigures& figures)>;

    // One pass over the logs of a folder: one read buffer made at the first log that has to be
    // read, and the moment of the pass, asked once.
    class Pass {
      private:
        friend class LogCache;
        log_bytes::LineBlockReader& reader();

        QByteArray buffer_;
        std::optional<log_bytes::LineBlockReader> reader_;
        std::optional<qint64> now_ns_;
    };

    // The figures of the log at path: the kept ones while valid, else read afresh.
    // Throws LogStoreError when the file cannot be read; nothing is kept for it then.
    LogFigures figures(const QString& path, Pass& pass);

    // The same, for a file whose identity was just asked.
    LogFigures figures(const IdentifiedFile& file, Pass& pass);

    // Reads the log at path with scan, whatever is kept, and keeps the figures.
    LogFigures read(const QString& path, log_bytes::LineBlockReader& reader, const BlockScan& scan);

    // The same for a log with its conflict copies, read as one; their figures are not kept,
    // as they hang on several files (copies are few and gone after a merge).
    LogFigures read(const LogVersions& log, log_bytes::LineBlockReader& reader,
                    const BlockScan& scan);

    // One reading of a log, not yet kept.
    struct Reading {
        LogFigures figures;
        std::optional<FileIdentity> identity;
        qint64 started_ns = 0;
    };

    // The same reading, keeping nothing: several threads may read at once, each with a reader
    // of its own. Throws LogStoreError when the file cannot be read.
    Reading read_apart(const QString& path, log_bytes::LineBlockReader& reader,
                       const BlockScan& scan) const;

    // Keeps the figures of a reading made apart, on the thread that owns the cache; none when
    // the reading failed, so nothing is kept for the file.
    LogFigures keep(const QString& path, const Reading* reading);

    void forget(const QString& path);

    // Drops what was not used since the last call, so removed logs cost nothing.
    void forget_unused();

    // How many log files were read through the cache.
    qint64 files_read() const { return files_read_; }

    // How many times a folder's logs were asked about, one by one, for their identity.
    qint64 folder_scans() const { return folder_scans_; }

    struct FolderFigures {
        qint64 logs = 0;
        qint64 total = 0;
        qint64 sessions = 0;
        std::vector<UnreadLog> unread; // passed over: total and sessions lack them
    };

    // A log the program has just written, with the figures of the bytes it wrote.
    struct Written {
        QString path;
        LogFigures figures;
    };

    // The folder's figures: kept while the watch reports no change, else from a pass over its
    // logs. A written log's figures are taken as given. Throws when the folder cannot be listed.
    FolderFigures folder_figures(const QString& log_folder, const Written* written = nullptr);

    // The total of one log, 0 when there is none.
    qint64 own_total(const QString& path);

  private:
    struct Entry {
        FileIdentity identity;
        LogFigures figures;
        quint64 used = 0;
        // Changed after its reading by the clock: kept only while that time is still ahead.
        bool changed_ahead = false;
    };

    // What the change watch lets the cache keep for one folder.
    struct Watched {
        QString folder;
        QStringList target_folders; // of the linked logs, watched with it
        bool trusted = false;
        std::optional<FolderFigures> figures;
        QHash<QString, qint64> own_totals;
    };

    std::optional<FileIdentity> as_kept(std::optional<FileIdentity> identity) const;
    // The kept figures while they hold for the file, else none.
    const LogFigures* kept(const IdentifiedFile& file, Pass& pass);
    qint64 pass_now(Pass& pass) const;
    // True when the kept figures of folder still hold; else they are dropped and the folder
    // covered anew, so that a pass that follows is watched from its start.
    bool unchanged(const QString& folder);
    bool cover(const QString& folder, const QStringList& target_folders);
    FolderFigures scan_folder(const QString& log_folder, const Written* written);

    qint64 resolution_ns_;
    FileClock clock_;
    QHash<QString, Entry> entries_;
    quint64 generation_ = 0;
    qint64 files_read_ = 0;
    qint64 folder_scans_ = 0;
    std::optional<ChangeWatch> watch_;
    Watched watched_;
};

// The program's totals and counts: each log read only when it changed since the cache last
// read it, every result the one a fresh reading gives (tests/support holds the plain reading
// they are checked against).
qint64 calculate_total_all_logs(const QString& log_folder, LogCache& cache);
LogCounts count_logs_and_sessions(const QString& log_folder, LogCache& cache,
                                  const LogCache::Written* written = nullptr);
qint64 calculate_total(const QString& path, LogCache& cache);

} // namespace pellomar
