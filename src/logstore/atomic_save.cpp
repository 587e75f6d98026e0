/*
 * Each attempt writes the whole content through a new QSaveFile and returns a SaveOutcome, from
 * which save_file_atomically returns, waits and tries again, or throws. Only a refused rename is
 * tried again; a failed open, write or sync throws at once.
 */
#include "logstore/atomic_save.h"

#include "logstore/log_store_error.h"

#include <QSaveFile>
#include <QThread>
#include <cerrno>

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
// Doubled after each wait: five attempts wait 20, 40, 80 and 160 ms, up to 300 ms during which the
// calling thread sleeps.
constexpr unsigned long FIRST_RETRY_DELAY_MS = 20;

// QSaveFile's own sync at commit ignores errors, so a failing flush to disk is caught here.
bool sync_to_disk(QSaveFile& file) {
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

SaveOutcome save_once(const QString& path, QByteArrayView content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, false, file.errorString()};
    // Qt 6.4 can commit after a short write or a flush-time error: check each step first.
    if (file.write(content.data(), content.size()) != content.size() || !file.flush()) {
        // Read before cancelWriting, which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, false, reason};
    }
    // Must follow the flush: the sync works on the file handle and would miss bytes still in Qt's
    // buffer.
    if (!sync_to_disk(file)) {
        // errno is read first, before another call can overwrite it.
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        return {false, false, reason};
    }
    if (!file.commit())
        return {false, file.error() == QFileDevice::RenameError, file.errorString()};
    return {true, false, {}};
}

} // namespace

void save_file_atomically(const QString& path, QByteArrayView content) {
    unsigned long delay_ms = FIRST_RETRY_DELAY_MS;
    for (int attempt = 1;; ++attempt) {
        const SaveOutcome outcome = save_once(path, content);
        if (outcome.saved)
            return;
        if (!outcome.rename_refused || attempt >= SAVE_ATTEMPTS)
            throw LogStoreError(outcome.reason);
        QThread::msleep(delay_ms);
        delay_ms *= 2;
    }
}

} // namespace pellomar
