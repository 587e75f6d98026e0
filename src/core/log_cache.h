// Each log's figures kept in memory between readings, so that a tick over a folder where
// nothing changed reads no log. A kept figure is used only while its file's identity (device,
// inode, size, modification and change time) is what it was when read, and never for a file
// changed so shortly before its reading that a later change could carry the same time stamp:
// every result is the one a fresh reading gives. Nothing is written anywhere.
#pragma once

#include "block_reader.h"
#include "file_identity.h"
#include "log_figures.h"
#include "statistics.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace pellomar {

class LogCache {
  public:
    // FAT keeps modification times in steps of 2 s, the coarsest in use.
    static constexpr qint64 RACY_WINDOW_NS = 2'000'000'000;

    // The file times are taken as a file system of this resolution would keep them; tests use
    // a coarse one to show the changes that time stamps alone cannot tell.
    explicit LogCache(qint64 timestamp_resolution_ns = 1);

    // Fills figures from one block of the file being read.
    using BlockScan = std::function<void(QByteArrayView block, BlockFigures& figures)>;

    // One pass over the logs of a folder: the folder held open, and one read buffer made at
    // the first log that has to be read.
    class Pass {
      public:
        explicit Pass(const QString& log_folder) : folder_(log_folder) {}
        // For one log: asked by its full path.
        Pass() : folder_(QString()) {}

      private:
        friend class LogCache;
        log_bytes::LineBlockReader& reader();

        OpenFolder folder_;
        QByteArray buffer_;
        std::optional<log_bytes::LineBlockReader> reader_;
    };

    // The figures of the log at path: the kept ones while valid, else read afresh.
    // Throws LogStoreError when the file cannot be read; nothing is kept for it then.
    LogFigures figures(const QString& path, Pass& pass);

    // The same, for a file whose identity was just asked.
    LogFigures figures(const IdentifiedFile& file, Pass& pass);

    // Reads the log at path with scan, whatever is kept, and keeps the figures.
    LogFigures read(const QString& path, log_bytes::LineBlockReader& reader, const BlockScan& scan);

    void forget(const QString& path);

    // Drops what was not used since the last call, so removed logs cost nothing.
    void forget_unused();

    // How many log files were read through the cache.
    qint64 files_read() const { return files_read_; }

  private:
    struct Entry {
        FileIdentity identity;
        LogFigures figures;
        quint64 used = 0;
    };

    std::optional<FileIdentity> as_kept(std::optional<FileIdentity> identity) const;

    qint64 resolution_ns_;
    QHash<QString, Entry> entries_;
    quint64 generation_ = 0;
    qint64 files_read_ = 0;
};

// The same as the functions of the same names without a cache, through it.
qint64 calculate_total_all_logs(const QString& log_folder, LogCache& cache);
LogCounts count_logs_and_sessions(const QString& log_folder, LogCache& cache);
qint64 calculate_total(const QString& path, LogCache& cache);

} // namespace pellomar
