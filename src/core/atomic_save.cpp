#include "atomic_save.h"

#include "atomic_save_platform.h"
#include "block_reader.h"
#include "file_identity.h"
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
// A file replaced this often during one save is being written by something that never stops.
constexpr int MAX_SAVE_ROUNDS = 16;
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
    const QStringView name(candidate);
    if (name.size() != prefix.size() + RANDOM_PART.size() || !name.startsWith(prefix))
        return false;
    for (const QChar c : name.sliced(prefix.size())) {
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

namespace {

// The new content written, flushed and synced under a temporary name of the save's own, and
// made ready for the rename; its name. On any failure the temporary file is gone.
QString write_temporary(const QFileInfo& info, const std::function<void(QIODevice&)>& write,
                        const save_system::Target& target, FinalAccess access) {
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
    save_system::prepare_rename(temporary, info.absoluteFilePath(), target, access);
    return temporary;
}

void sync_folder_of(const QFileInfo& info) {
    QString reason;
    if (!save_system::sync_folder(info.absolutePath(), reason))
        throw FolderNotSyncedError(QStringLiteral("Folder not synced: ") + reason);
}

// A refused rename (Windows: a scanner or sync client holding the file) is tried again a few
// times; any other failure, or the last refusal, throws with the old file as it was.
template <class Rename>
void rename_with_retries(const QString& temporary, const QString& path,
                         const save_system::Target& target, Rename rename) {
    unsigned long delay_ms = FIRST_RETRY_DELAY_MS;
    for (int attempt = 1;; ++attempt) {
        bool refused = false;
        QString reason;
        if (rename(refused, reason))
            return;
        if (!refused || attempt >= save_system::rename_attempts()) {
            save_system::remove_temporary(temporary);
            save_system::restore_target(path, target);
            throw LogStoreError(reason);
        }
        QThread::msleep(delay_ms);
        delay_ms *= 2;
    }
}

void write_content(QIODevice& device, QByteArrayView content) {
    device.write(content.data(), content.size());
}

} // namespace

void save_file_atomically_with(const QString& path, const std::function<void(QIODevice&)>& write,
                               FinalAccess access) {
    const QFileInfo info(path);
    make_folder(info.absolutePath());
    const save_system::Target target = save_system::inspect_target(path, access);
    remove_save_leftovers(path);
    const QString temporary = write_temporary(info, write, target, access);
    rename_with_retries(temporary, path, target, [&](bool& refused, QString& reason) {
        return save_system::rename_over(temporary, path, refused, reason);
    });
    sync_folder_of(info);
}

std::optional<QByteArray> save_over_read_version(const QString& path, const Redo& redo,
                                                 FinalAccess access) {
    const QFileInfo info(path);
    make_folder(info.absolutePath());
    const save_system::Target target = save_system::inspect_target(path, access);
    remove_save_leftovers(path);

    // The version the next round changes, with the identity that tells it from any other.
    QByteArray base;
    std::optional<FileIdentity> base_identity;
    bool exists = log_bytes::read_file_bytes_if_exists(path, base, base_identity);
    // A version that a swap took out of the log's place, held under a temporary name until
    // the change redone on it is in place.
    QString arrived;
    // The log holds this round's predecessor's content, not a version of anybody else.
    bool ours_in_place = false;
    std::optional<QByteArray> written;
    const auto drop_arrived = [&arrived] {
        if (!arrived.isEmpty())
            save_system::remove_temporary(arrived);
        arrived.clear();
    };

    for (int round = 0; round < MAX_SAVE_ROUNDS; ++round) {
        std::optional<QByteArray> content = redo(base, exists, round > 0);
        // Declined on a version our own swap took out: that version goes back as it was.
        if (!content && ours_in_place)
            content = base;
        if (!content || (round > 0 && exists && !ours_in_place && *content == base)) {
            drop_arrived();
            return written;
        }
        const QString temporary = write_temporary(
            info, [&content](QIODevice& device) { write_content(device, *content); }, target,
            access);
        const std::optional<FileIdentity> ours = file_identity(temporary);
        save_system::Swap swap = save_system::Swap::failed;
        rename_with_retries(temporary, path, target, [&](bool& refused, QString& reason) {
            swap = save_system::swap_in(temporary, path, exists ? base_identity : std::nullopt,
                                        refused, reason);
            return swap != save_system::Swap::failed;
        });
        switch (swap) {
        case save_system::Swap::changed:
            // Nothing moved: the log is read again as it is now.
            save_system::remove_temporary(temporary);
            exists = log_bytes::read_file_bytes_if_exists(path, base, base_identity);
            continue;
        case save_system::Swap::replaced_other:
            // Ours is in place over a version it did not hold: redone on that version, which
            // waits under the temporary name until then.
            drop_arrived();
            arrived = temporary;
            log_bytes::read_file_bytes(arrived, base);
            exists = true;
            base_identity = ours;
            ours_in_place = true;
            written = std::move(content);
            continue;
        case save_system::Swap::replaced:
        case save_system::Swap::failed:
            break;
        }
        written = std::move(content);
        drop_arrived();
        sync_folder_of(info);
        // A version that arrived after the swap, while the folder was synced, is redone on too.
        // One that vanished is left gone: a deletion is no version to redo on.
        const std::optional<FileIdentity> now = file_identity(path);
        if (!ours || !now || save_system::same_version(*now, *ours))
            return written;
        exists = log_bytes::read_file_bytes_if_exists(path, base, base_identity);
        ours_in_place = false;
    }
    drop_arrived();
    throw LogStoreError(
        QStringLiteral("The file keeps changing: another program is writing to it"));
}

namespace save_system {

Swap checked_rename(const QString& temporary, const QString& path,
                    const std::optional<FileIdentity>& expected, bool& refused, QString& reason) {
    const std::optional<FileIdentity> now = file_identity(path);
    // A dangling link is nothing read, and is replaced.
    const bool present = now || QFileInfo::exists(path);
    if (expected ? !now || !same_version(*now, *expected) : present)
        return Swap::changed;
    return rename_over(temporary, path, refused, reason) ? Swap::replaced : Swap::failed;
}

} // namespace save_system

} // namespace pellomar
