// inotify: one watch per folder. A folder's watch reports what happens to the entries in it
// and to the files they name, in place or by rename, without one watch per file.
#include "change_watch.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace pellomar {

namespace {

// Reads of the files are not changes: no IN_ACCESS, IN_OPEN or IN_CLOSE_NOWRITE. IN_CLOSE_WRITE
// catches a write through a mapping, which sends no IN_MODIFY.
constexpr uint32_t FOLDER_EVENTS = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;

struct Inotify {
    int fd = -1;
    QHash<QString, int> watches; // folder -> watch descriptor

    Inotify() = default;
    Inotify(const Inotify&) = delete;
    Inotify& operator=(const Inotify&) = delete;
    ~Inotify() {
        if (fd >= 0)
            ::close(fd);
    }

    // True when any event was queued; the queue is left empty.
    bool drain() const {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // EAGAIN: empty. Anything else: the watch cannot be read, so everything may have
            // changed.
            return any || !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        }
    }

    bool cover(const QStringList& folders, const std::function<bool(const QString&)>& trusted) {
        if (fd < 0)
            fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return false;
        bool all = true;
        QHash<QString, int> next;
        for (const QString& folder : folders) {
            if (next.contains(folder))
                continue;
            // ENOSPC: the user's watch limit is reached; ENOENT: the folder is gone.
            const int wd =
                trusted(folder)
                    ? ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), FOLDER_EVENTS)
                    : -1;
            if (wd < 0) {
                all = false;
                continue;
            }
            next.insert(folder, wd);
        }
        // Two folder paths may name one folder and so share a descriptor.
        for (auto it = watches.cbegin(); it != watches.cend(); ++it) {
            if (!next.values().contains(it.value()))
                ::inotify_rm_watch(fd, it.value());
        }
        watches = std::move(next);
        // What came before is read by the caller's scan that follows.
        drain();
        return all;
    }
};

} // namespace

bool notifies_every_change(const QString& folder) {
    struct statfs info;
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return local_file_system_type(qint64(info.f_type));
}

ChangeWatch kernel_change_watch(std::function<bool(const QString& folder)> trusted) {
    auto inotify = std::make_shared<Inotify>();
    ChangeWatch watch;
    watch.cover = [inotify, trusted = std::move(trusted)](const QStringList& folders) {
        return inotify->cover(folders, trusted);
    };
    // Overflow and a lost watch (IN_Q_OVERFLOW, IN_IGNORED) are events too: they say that
    // something may have changed, and the caller's next cover brings the watch back.
    watch.take_changes = [inotify] { return inotify->fd < 0 || inotify->drain(); };
    return watch;
}

} // namespace pellomar
