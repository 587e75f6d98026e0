#include "two_log_change.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "change_redo.h"
#include "log_file.h"
#include "log_folder_lock.h"
#include "platform.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellomar {

namespace {

const QByteArray RECORD_MAGIC = QByteArrayLiteral("PELLOMAR LOG CHANGE");
constexpr quint32 RECORD_VERSION = 1;
constexpr quint32 MAX_RECORD_FILES = 2;

QString folder_of(const LogChange& change) {
    QString folder = QFileInfo(change.files.front().path).absolutePath();
    for (const FileChange& file : change.files) {
        if (QFileInfo(file.path).absolutePath() != folder)
            throw LogStoreError(QStringLiteral("Files of one change in two folders"));
    }
    return folder;
}

// Names only: a record read back can name nothing outside the folder it is finished in.
QByteArray record_bytes(const LogChange& change) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << RECORD_MAGIC << RECORD_VERSION << quint32(change.files.size());
    for (const FileChange& file : change.files) {
        out << QFileInfo(file.path).fileName() << file.before.has_value()
            << file.before.value_or(QByteArray()) << file.after.has_value()
            << file.after.value_or(QByteArray());
    }
    return bytes;
}

bool is_plain_name(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

std::optional<LogChange> read_record(const QByteArray& bytes, const QString& folder) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    quint32 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != RECORD_MAGIC || version != RECORD_VERSION ||
        count < 1 || count > MAX_RECORD_FILES)
        return std::nullopt;
    LogChange change;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        bool has_before = false;
        bool has_after = false;
        QByteArray before;
        QByteArray after;
        in >> name >> has_before >> before >> has_after >> after;
        if (in.status() != QDataStream::Ok || !is_plain_name(name))
            return std::nullopt;
        change.files.push_back({QDir(folder).filePath(name),
                                has_before ? FileContent(before) : std::nullopt,
                                has_after ? FileContent(after) : std::nullopt});
    }
    if (!in.atEnd())
        return std::nullopt;
    return change;
}

// Windows refuses to remove a read-only file: its protection goes first, and comes back when
// the removal fails.
void remove_log(const QString& path) {
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return;
    if (ON_WINDOWS)
        clear_log_read_only(path);
    QFile file(path);
    if (!file.remove()) {
        const QString reason = file.errorString();
        if (ON_WINDOWS)
            set_log_read_only(path);
        throw LogStoreError(reason);
    }
}

// Returns the warning of a save whose folder could not be synced. The save replaces only the
// version it reads: one that a sync put in place since the check of expected gets the change
// redone on it (change_redo.h), so no line that arrived is lost.
QString write_content(const QString& path, const FileContent& expected,
                      const FileContent& content) {
    if (!content) {
        // A version that arrived since the check is not removed: the change fails and is
        // taken back. (No call removes a file only if it is still the one read, so a version
        // arriving between this look and the removal is still lost.)
        if (expected && current_content(path) != expected)
            throw FileChangedError(path);
        remove_log(path);
        return {};
    }
    try {
        save_over_read_version(
            path,
            [&](QByteArrayView current, bool exists, bool) -> std::optional<QByteArray> {
                if (!exists ? !expected : (expected && current == *expected))
                    return *content;
                return redone_on(expected.value_or(QByteArray()), *content, current);
            },
            FinalAccess::read_only);
    } catch (const FolderNotSyncedError& error) {
        return error.reason();
    }
    return {};
}

void remove_record(const QString& record_path) {
    QFile record(record_path);
    if (record.exists() && !record.remove())
        throw LogStoreError(QStringLiteral("Change record not removed: ") + record.errorString());
}

// Writes each file's after in turn; a failure takes the files written so far back to their
// before. Throws the failure's reason; rolled_back tells whether the files are as before.
QString write_files(const LogChange& change, const ChangeStepHook& hook, bool& rolled_back) {
    QString warning;
    for (size_t i = 0; i < change.files.size(); ++i) {
        const FileChange& file = change.files[i];
        try {
            const QString synced = write_content(file.path, file.before, file.after);
            if (warning.isEmpty())
                warning = synced;
        } catch (const LogStoreError&) {
            rolled_back = true;
            try {
                for (size_t j = i; j-- > 0;)
                    write_content(change.files[j].path, change.files[j].after,
                                  change.files[j].before);
            } catch (const LogStoreError&) {
                rolled_back = false;
            }
            throw;
        }
        if (hook)
            hook(ChangeStep::file_written, int(i));
    }
    return warning;
}

} // namespace

FileChangedError::FileChangedError(const QString& path)
    : LogStoreError(QFileInfo(path).fileName() + QStringLiteral(" changed since")), path_(path) {}

LogChange reversed(const LogChange& change) {
    LogChange back;
    for (auto it = change.files.rbegin(); it != change.files.rend(); ++it)
        back.files.push_back({it->path, it->after, it->before});
    return back;
}

FileContent current_content(const QString& path) {
    QByteArray bytes;
    if (!log_bytes::read_file_bytes_if_exists(path, bytes))
        return std::nullopt;
    return bytes;
}

QString apply_log_change(const QString& record_path, const LogChange& change,
                         const ChangeStepHook& hook) {
    if (change.files.empty() || change.files.size() > MAX_RECORD_FILES)
        throw LogStoreError(QStringLiteral("A change is of one or two files"));
    const LogFolderLock lock(folder_of(change));
    for (const FileChange& file : change.files) {
        if (current_content(file.path) != file.before)
            throw FileChangedError(file.path);
    }
    const bool recorded = change.files.size() > 1;
    if (recorded) {
        // A record left by a change that could not be finished still tells what its files
        // should hold: it is never overwritten.
        if (QFileInfo::exists(record_path))
            throw LogStoreError(QStringLiteral("An unfinished change of two logs is kept in ") +
                                QDir::toNativeSeparators(record_path));
        save_file_atomically(record_path, record_bytes(change));
        if (hook)
            hook(ChangeStep::record_written, -1);
    }
    bool rolled_back = false;
    QString warning;
    try {
        warning = write_files(change, hook, rolled_back);
    } catch (const LogStoreError&) {
        if (recorded && rolled_back)
            remove_record(record_path);
        throw;
    }
    if (recorded)
        remove_record(record_path);
    return warning;
}

ChangeFinished finish_log_change(const QString& record_path, const QString& log_folder) {
    QByteArray bytes;
    if (!log_bytes::read_file_bytes_if_exists(record_path, bytes))
        return {};
    const LogFolderLock lock(log_folder);
    const std::optional<LogChange> change = read_record(bytes, log_folder);
    if (!change)
        return {ChangeFinished::Outcome::kept, {}};

    ChangeFinished finished;
    QStringList changed;
    bool all_after = true;
    bool all_before = true;
    for (const FileChange& file : change->files) {
        const FileContent now = current_content(file.path);
        finished.file_names.append(QFileInfo(file.path).fileName());
        all_after = all_after && now == file.after;
        all_before = all_before && now == file.before;
        if (now != file.after && now != file.before)
            changed.append(QFileInfo(file.path).fileName());
    }
    if (!changed.isEmpty())
        return {ChangeFinished::Outcome::kept, changed};
    if (all_before && !all_after) {
        finished.outcome = ChangeFinished::Outcome::undone;
    } else {
        for (const FileChange& file : change->files) {
            if (const FileContent now = current_content(file.path); now != file.after)
                write_content(file.path, now, file.after);
        }
        finished.outcome = ChangeFinished::Outcome::completed;
    }
    remove_record(record_path);
    return finished;
}

} // namespace pellomar
