// A change to one or two files of one log folder (a session moved, two logs merged, a log
// renamed, any of them undone) that a crash can never leave half done. For two files an intent
// record in the APPDATA folder, written by the atomic save before the first write and removed
// after the last, holds both files' content before and after; a start that finds one
// completes the change or leaves both files as they were before it, so that every session is
// in exactly one of them. The folder's lock is held from the first read to the last write.
#pragma once

#include "log_store_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pellomar {

// A file's content: its bytes, or no file.
using FileContent = std::optional<QByteArray>;

struct FileChange {
    QString path;
    FileContent before;
    FileContent after;
    friend bool operator==(const FileChange&, const FileChange&) = default;
};

// The files are written in their order; every path lies directly in one folder.
struct LogChange {
    std::vector<FileChange> files;
    friend bool operator==(const LogChange&, const LogChange&) = default;
};

// The change that takes the files back: each file's after becomes its before, last file first.
LogChange reversed(const LogChange& change);

// The intent record's name in the APPDATA folder.
inline const QString LOG_CHANGE_RECORD = QStringLiteral("log-change.txt");

// A file did not hold what the change expects of it: it changed since the change was planned.
class FileChangedError : public LogStoreError {
  public:
    explicit FileChangedError(const QString& path);
    const QString& path() const noexcept { return path_; }

  private:
    QString path_;
};

// The content of a file now: nullopt when it does not exist. A link is read through. Throws
// LogStoreError when it exists but cannot be read.
FileContent current_content(const QString& path);

// Where the record is: "before the first write", "after the first file", ... Tests stop here.
enum class ChangeStep { record_written, file_written };
using ChangeStepHook = std::function<void(ChangeStep, int file)>;

// Applies the change under the folder's lock. First every file must hold its before (else
// FileChangedError, nothing written); with two files, a record that another start left must be
// gone (else LogStoreError, nothing written). Then, for two files, the record; each file in
// turn (a log read-only as after every write; no after: the file removed); the record removed.
// A failed write undoes the writes before it and throws LogStoreError with the reason; only
// when even that fails does the record stay for the next start. Returns a warning when the
// content is in place but the folder could not be synced.
QString apply_log_change(const QString& record_path, const LogChange& change,
                         const ChangeStepHook& hook = {});

struct ChangeFinished {
    enum class Outcome {
        none,      // no record
        completed, // every file now holds its after
        undone,    // every file holds its before again
        kept,      // a file holds neither (changed since): nothing written, the record kept
    };
    Outcome outcome = Outcome::none;
    // The record's files, by name; for kept, the ones that changed.
    QStringList file_names;
};

// At start-up, before any log is read: the record left by a change cut short, finished under
// the lock of log_folder. The record's files are taken as names inside log_folder only. When
// every file holds its before or its after, the change is completed; when the record cannot be
// read, the files are left alone and it is kept. Throws LogStoreError when a write fails (the
// record stays for the next start).
ChangeFinished finish_log_change(const QString& record_path, const QString& log_folder);

} // namespace pellomar
