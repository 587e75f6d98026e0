// Change notification from the kernel for the folders the logs live in, so that a tick over a
// folder where nothing changed can reuse its figures without asking the file system anything.
// Asked at the moment of use, not delivered through the event loop: a change made before the
// question is always in the answer.
//
// Where notification cannot be trusted (a network or FUSE file system, a remote drive, a watch
// the kernel refused or whose queue overflowed, the watch limit reached) cover() says so and
// the cache falls back to asking about every log.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pellomar {

struct ChangeWatch {
    // Watches exactly these folders from now on: every entry made, removed, renamed, written
    // or given new attributes in them. True when the kernel will report every such change.
    // Covering a folder again after a change is how a watch lost with it comes back.
    std::function<bool(const QStringList& folders)> cover;
    // True when anything may have changed in a covered folder since the last call (or since
    // cover), also when the watch itself was lost; the question resets it.
    std::function<bool()> take_changes;
};

// Whether a change made by any program to a file in the folder reaches this machine's kernel,
// and so its notification: false for network and FUSE file systems and remote drives.
bool notifies_every_change(const QString& folder);

// The same decision from the type statfs gives (Linux); true for the types of local disks.
bool local_file_system_type(qint64 type);

// The kernel's notification (inotify; change notifications on Windows). A folder for which
// trusted() says no is not watched and makes cover() false.
ChangeWatch
kernel_change_watch(std::function<bool(const QString& folder)> trusted = notifies_every_change);

} // namespace pellomar
