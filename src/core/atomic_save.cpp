#include "atomic_save.h"

#include "atomic_save_platform.h"
#include "log_store_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QThread>

namespace pellomar {

namespace {

constexpr unsigned long FIRST_RETRY_DELAY_MS = 20;

const QString MARKER = QStringLiteral(".pellomar-save-");
const QString RANDOM_PART = QStringLiteral("XXXXXX");
// File names are limited to 255 bytes (Linux) or UTF-16 units (Windows); the copy of the
// target's name inside the temporary name is cut so that marker and random part still fit.
constexpr qsizetype NAME_BUDGET_BYTES = 255 - 1 - 15 - 6;

// Qt 6.4 can report success after a short write: each step is checked on its own. A write
// cut short by a filling disk reports no error of its own; the rest is written again so that
// the next call names the reason ("No space left on device").
bool write_all(QFileDevice& file, const char* data, qint64 size, QString& reason) {
    for (qint64 done = 0; done < size;) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0) {
            reason = file.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

bool flush_and_sync(QFileDevice& file, QString& reason) {
    if (!file.flush()) {
        reason = file.errorString();
        return false;
    }
    return save_system::sync_to_disk(file, reason);
}

// What a writer sees of the temporary file: each write goes through write_all, and after the
// first failure nothing more is taken, so a writer that ignores a result cannot leave a gap.
class CheckedSink : public QIODevice {
  public:
    explicit CheckedSink(QFileDevice& file) : file_(file) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] const QString& reason() const { return reason_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (failed_)
            return -1;
        if (!write_all(file_, data, size, reason_)) {
            failed_ = true;
            setErrorString(reason_);
            return -1;
        }
        return size;
    }

  private:
    QFileDevice& file_;
    bool failed_ = false;
    QString reason_;
};

// The target's name as far as it fits, cut between characters.
QString name_within_budget(const QString& file_name) {
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < file_name.size();) {
        const qsizetype next =
            i + (file_name[i].isHighSurrogate() && i + 1 < file_name.size() ? 2 : 1);
        bytes += file_name.sliced(i, next - i).toUtf8().size();
        if (bytes > NAME_BUDGET_BYTES)
            break;
        end = i = next;
    }
    return file_name.first(end);
}

} // namespace

void make_folder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    QString reason;
    const bool made = save_system::create_folders(folder, reason);
    if (!made || !QFileInfo(folder).isDir())
        throw LogStoreError(
            QStringLiteral("Folder %1 not created: %2")
                .arg(QFileInfo(folder).fileName(), made ? QStringLiteral("Not a folder") : reason));
}

QString temporary_name_prefix(const QString& file_name) {
    return QLatin1Char('.') + name_within_budget(file_name) + MARKER;
}

bool is_save_leftover(const QString& file_name, const QString& candidate) {
    const QString prefix = temporary_name_prefix(file_name);
    if (candidate.size() != prefix.size() + RANDOM_PART.size() || !candidate.startsWith(prefix))
        return false;
    for (const QChar c : candidate.sliced(prefix.size())) {
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) &&
            !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

void remove_save_leftovers(const QString& path) {
    const QFileInfo target(path);
    const QString name = target.fileName();
    // A listing, not a name filter: a log name may hold the filter's own "[" and "]".
    QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (is_save_leftover(name, it.fileName()))
            save_system::remove_temporary(it.filePath());
    }
}

void save_file_atomically(const QString& path, QByteArrayView content, FinalAccess access) {
    save_file_atomically_with(
        path, [content](QIODevice& device) { device.write(content.data(), content.size()); },
        access);
}

void save_file_atomically_with(const QString& path, const std::function<void(QIODevice&)>& write,
                               FinalAccess access) {
    const QFileInfo info(path);
    make_folder(info.absolutePath());
    const save_system::Target target = save_system::inspect_target(path, access);
    remove_save_leftovers(path);

    QString temporary;
    QString reason;
    {
        QTemporaryFile file(info.absolutePath() + QLatin1Char('/') +
                            temporary_name_prefix(info.fileName()) + RANDOM_PART);
        if (!file.open())
            throw LogStoreError(file.errorString());
        save_system::protect_open_temporary(file, target);
        // Until setAutoRemove(false) below, leaving this block by any throw removes the file.
        CheckedSink sink(file);
        write(sink);
        if (sink.failed())
            throw LogStoreError(sink.reason());
        if (!flush_and_sync(file, reason))
            throw LogStoreError(reason);
        file.setAutoRemove(false);
        temporary = file.fileName();
        // QTemporaryFile's close() only rewinds; its handle goes with the object, and Windows
        // refuses to rename a file that is still open.
    }
    save_system::prepare_rename(temporary, path, target, access);

    unsigned long delay_ms = FIRST_RETRY_DELAY_MS;
    for (int attempt = 1;; ++attempt) {
        bool refused = false;
        if (save_system::rename_over(temporary, path, refused, reason))
            break;
        if (!refused || attempt >= save_system::rename_attempts()) {
            save_system::remove_temporary(temporary);
            save_system::restore_target(path, target);
            throw LogStoreError(reason);
        }
        QThread::msleep(delay_ms);
        delay_ms *= 2;
    }

    if (!save_system::sync_folder(info.absolutePath(), reason))
        throw FolderNotSyncedError(QStringLiteral("Folder not synced: ") + reason);
}

} // namespace pellomar
