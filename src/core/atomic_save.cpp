#include "atomic_save.h"

#include "log_store_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pellomar {

namespace {

#ifdef Q_OS_WIN
constexpr int SAVE_ATTEMPTS = 5;
#else
constexpr int SAVE_ATTEMPTS = 1;
#endif
constexpr unsigned long FIRST_RETRY_DELAY_MS = 20;
constexpr qsizetype LEFTOVER_SUFFIX = 6;

// QSaveFile's own sync at commit ignores errors, so a failing flush to disk is caught here.
bool sync_to_disk(QFileDevice& file) {
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

struct SaveOutcome {
    bool saved = false;
    bool rename_refused = false;
    QString reason;
};

// Qt 6.4 can commit after a short write or a flush-time error: check each step first.
// A write cut short by a filling disk reports no error of its own; the rest is written again
// so that the next call names the reason ("No space left on device").
bool write_and_sync(QFileDevice& file, QByteArrayView content, QString& reason) {
    for (qsizetype done = 0; done < content.size();) {
        const qint64 written = file.write(content.data() + done, content.size() - done);
        if (written <= 0) {
            reason = file.errorString();
            return false;
        }
        done += written;
    }
    if (!file.flush()) {
        reason = file.errorString();
        return false;
    }
    if (!sync_to_disk(file)) {
        reason = qt_error_string(errno);
        return false;
    }
    return true;
}

SaveOutcome save_once(const QString& path, QByteArrayView content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, false, file.errorString()};
    QString reason;
    if (!write_and_sync(file, content, reason)) {
        file.cancelWriting();
        return {false, false, reason};
    }
    if (!file.commit())
        return {false, file.error() == QFileDevice::RenameError, file.errorString()};
    return {true, false, {}};
}

// QSaveFile writes to a link's target; here the link itself is replaced by the new file.
SaveOutcome replace_link_once(const QString& path, QByteArrayView content) {
    QTemporaryFile file(path + QLatin1String(".XXXXXX"));
    if (!file.open())
        return {false, false, file.errorString()};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    QString reason;
    if (!write_and_sync(file, content, reason))
        return {false, false, reason};
    file.close();
    std::error_code error;
    std::filesystem::rename(file.fileName().toStdU16String(), path.toStdU16String(), error);
    if (error)
        return {false, true, QString::fromStdString(error.message())};
    file.setAutoRemove(false);
    return {true, false, {}};
}

void make_folder_of(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw LogStoreError(QStringLiteral("Folder not created: ") + folder);
}

bool is_ascii_letter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

bool is_save_leftover(const QString& file_name, const QString& candidate) {
    if (candidate.size() != file_name.size() + 1 + LEFTOVER_SUFFIX ||
        !candidate.startsWith(file_name) || candidate[file_name.size()] != QLatin1Char('.'))
        return false;
    bool upper = false;
    bool lower = false;
    for (const QChar c : candidate.right(LEFTOVER_SUFFIX)) {
        if (!is_ascii_letter(c))
            return false;
        upper = upper || c.isUpper();
        lower = lower || c.isLower();
    }
    return upper && lower;
}

void remove_save_leftovers(const QString& path) {
    const QFileInfo target(path);
    const QString name = target.fileName();
    // A listing, not a name filter: a log name may hold the filter's own "[" and "]".
    QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (is_save_leftover(name, it.fileName()))
            QFile::remove(it.filePath());
    }
}

void save_file_atomically(const QString& path, QByteArrayView content) {
    make_folder_of(path);
    remove_save_leftovers(path);
    unsigned long delay_ms = FIRST_RETRY_DELAY_MS;
    for (int attempt = 1;; ++attempt) {
        const SaveOutcome outcome = QFileInfo(path).isSymbolicLink()
                                        ? replace_link_once(path, content)
                                        : save_once(path, content);
        if (outcome.saved)
            return;
        if (!outcome.rename_refused || attempt >= SAVE_ATTEMPTS)
            throw LogStoreError(outcome.reason);
        QThread::msleep(delay_ms);
        delay_ms *= 2;
    }
}

} // namespace pellomar
