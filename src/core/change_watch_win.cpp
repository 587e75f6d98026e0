// Change notifications: one handle per folder, asked without waiting. A handle is signalled for
// a name made, removed or renamed in the folder, a file written, resized or given new
// attributes or times.
#include "change_events_win.h"
#include "change_watch.h"

#include <QDir>
#include <vector>
#include <windows.h>

namespace pellomar {

namespace {

struct Notifications {
    std::vector<HANDLE> handles;

    Notifications() = default;
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;
    ~Notifications() { close(); }

    void close() {
        for (const HANDLE handle : handles)
            FindCloseChangeNotification(handle);
        handles.clear();
    }

    bool cover(const QStringList& folders, const std::function<bool(const QString&)>& trusted) {
        // The old handles go first: one held on a folder being deleted keeps it from going, and
        // a change between the old handles and the new is read by the caller's scan after this.
        close();
        std::vector<HANDLE> next;
        bool all = true;
        for (const QString& folder : folders) {
            if (!trusted(folder) || next.size() >= MAXIMUM_WAIT_OBJECTS) {
                all = false;
                continue;
            }
            const HANDLE handle = FindFirstChangeNotificationW(
                reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(folder).utf16()), FALSE,
                FOLDER_CHANGE_EVENTS);
            if (handle == INVALID_HANDLE_VALUE) {
                all = false;
                continue;
            }
            next.push_back(handle);
        }
        handles = std::move(next);
        return all;
    }

    bool take_changes() {
        bool any = false;
        for (const HANDLE handle : handles) {
            const DWORD state = WaitForSingleObject(handle, 0);
            if (state == WAIT_TIMEOUT)
                continue;
            any = true;
            // A handle that cannot be rearmed is lost: reported as a change, and the caller's
            // next cover makes a new one.
            if (state == WAIT_OBJECT_0)
                FindNextChangeNotification(handle);
        }
        return any;
    }
};

} // namespace

bool notifies_every_change(const QString& folder) {
    wchar_t root[MAX_PATH + 1];
    const QString native = QDir::toNativeSeparators(QDir(folder).absolutePath());
    if (!GetVolumePathNameW(reinterpret_cast<const wchar_t*>(native.utf16()), root, MAX_PATH + 1))
        return false;
    switch (GetDriveTypeW(root)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK:
    case DRIVE_CDROM:
        return true;
    default: // DRIVE_REMOTE, DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR
        return false;
    }
}

ChangeWatch kernel_change_watch(std::function<bool(const QString& folder)> trusted) {
    auto notifications = std::make_shared<Notifications>();
    ChangeWatch watch;
    watch.cover = [notifications, trusted = std::move(trusted)](const QStringList& folders) {
        return notifications->cover(folders, trusted);
    };
    watch.take_changes = [notifications] {
        return notifications->handles.empty() || notifications->take_changes();
    };
    return watch;
}

} // namespace pellomar
