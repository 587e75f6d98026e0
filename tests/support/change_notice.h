// Waiting for the system to tell a folder's watchers of a change made from outside. Linux queues
// an inotify event within the call that makes the change; Windows and Wine deliver change
// notifications a moment after that call returns, so a tick that follows at once may not see
// them yet. A test arms a notice before the change and waits for it before the tick.
#pragma once

#include <QDir>
#include <QStringList>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "change_events_win.h"

#include <vector>
#include <windows.h>
#endif

namespace pellomar::test {

class ChangeNotice {
  public:
    explicit ChangeNotice(const QStringList& folders) {
#ifdef Q_OS_WIN
        for (const QString& folder : folders) {
            // The same events as the program's own watch: the system signals every handle on a
            // folder in one pass, so this one being told means the program's is too.
            const HANDLE handle = FindFirstChangeNotificationW(
                reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(folder).utf16()), FALSE,
                FOLDER_CHANGE_EVENTS);
            if (handle == INVALID_HANDLE_VALUE)
                armed_ = false;
            else
                handles_.push_back(handle);
        }
#else
        Q_UNUSED(folders);
#endif
    }
    explicit ChangeNotice(const QString& folder) : ChangeNotice(QStringList{folder}) {}
    ChangeNotice(const ChangeNotice&) = delete;
    ChangeNotice& operator=(const ChangeNotice&) = delete;
    ~ChangeNotice() {
#ifdef Q_OS_WIN
        for (const HANDLE handle : handles_)
            FindCloseChangeNotification(handle);
#endif
    }

    // Whether every folder has been told within the time given.
    [[nodiscard]] bool arrived(int timeout_ms = 10000) const {
#ifdef Q_OS_WIN
        if (!armed_)
            return false;
        for (const HANDLE handle : handles_) {
            if (WaitForSingleObject(handle, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
                return false;
        }
#else
        Q_UNUSED(timeout_ms);
#endif
        return true;
    }

  private:
#ifdef Q_OS_WIN
    std::vector<HANDLE> handles_;
    bool armed_ = true;
#endif
};

} // namespace pellomar::test
