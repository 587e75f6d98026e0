// The log store's two ways of reading a file: whole, or in blocks of whole lines through one
// buffer of fixed size.
#pragma once

#include "conflict_copies.h"
#include "file_identity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <optional>

namespace pellomar::log_bytes {

// Opens a regular file (or a link to one) for reading without ever waiting: a pipe swapped in
// for a log would block the open itself, a device would never end, so the opened handle is
// asked what it is before a byte is read. False when nothing is there and missing_ok; throws
// LogStoreError with the system's reason (or "Not a regular file") otherwise.
bool open_regular_file(QFile& file, const QString& path, bool missing_ok = false);

// Reads the whole file into buffer (its capacity is reused across calls).
// Throws LogStoreError with the system's reason when the file cannot be opened or read.
void read_file_bytes(const QString& path, QByteArray& buffer);

// The same, but false (buffer emptied) when there is no file: decided by the open itself, so a
// failing look at the file is never taken for its absence.
bool read_file_bytes_if_exists(const QString& path, QByteArray& buffer);

// The same, with the identity of the file actually read (nullopt when there is none), so a
// save can tell later whether the file it replaces is this one. A file whose identity cannot
// be asked throws as one that cannot be read.
bool read_file_bytes_if_exists(const QString& path, QByteArray& buffer,
                               std::optional<FileIdentity>& identity);

// Reads a file in blocks of whole lines through one buffer of fixed size (grown only for a
// line longer than it), so scanning any number of sessions takes the same memory. A leading
// byte-order mark is dropped. Each block is valid until the next call.
class LineBlockReader {
  public:
    static constexpr qsizetype BLOCK_SIZE = qsizetype(256) * 1024;

    // The buffer is the caller's, so one allocation serves a whole folder.
    explicit LineBlockReader(QByteArray& buffer);

    // Throws LogStoreError when the file cannot be opened.
    void open(const QString& path);

    // False when there is no file; throws as open does otherwise.
    bool open_if_exists(const QString& path);

    // A log with its conflict copies, read whole as one (read_log_versions) and given as one
    // block; without copies, the log's file as open(path) reads it. Throws as open does.
    void open(const LogVersions& log);

    // False at the end of the file. Throws LogStoreError when the file cannot be read.
    bool next(QByteArrayView& block);

    // The file being read, to ask the system about it; none is open for a log read with its
    // copies, which is no one file.
    const QFile& file() const { return file_; }

  private:
    // The carried bytes moved to the front, then more read unless the file has ended: how many
    // bytes the buffer holds.
    qsizetype refill();
    // 3 when the file starts with a byte-order mark, looked at once enough bytes are in.
    qsizetype bom_length(qsizetype filled);
    // Where the whole lines among [start, filled) end.
    qsizetype whole_lines_end(qsizetype start, qsizetype filled) const;

    QFile file_;
    QByteArray& buffer_;
    qsizetype carry_begin_ = 0;
    qsizetype carry_end_ = 0;
    bool at_start_ = true;
    bool at_end_ = false;
    // The union of a log and its copies, when that is what is read.
    QByteArray held_;
    bool holding_ = false;
};

} // namespace pellomar::log_bytes
