// Lists the visible top-level windows as Windows sees them, one line each:
//   title|left top width height|client width height|topmost|caption
// The smoke run of the real program reads its windows' places and styles from here.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cstdio>
#include <windows.h>

namespace {

BOOL CALLBACK print_window(HWND window, LPARAM) {
    if (!::IsWindowVisible(window))
        return TRUE;
    wchar_t title[256] = {};
    ::GetWindowTextW(window, title, 256);
    RECT frame{};
    RECT client{};
    ::GetWindowRect(window, &frame);
    ::GetClientRect(window, &client);
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    char utf8[1024] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s|%ld %ld %ld %ld|%ld %ld|%d|%d\n", utf8, frame.left, frame.top,
                frame.right - frame.left, frame.bottom - frame.top, client.right, client.bottom,
                (extended & WS_EX_TOPMOST) ? 1 : 0, (style & WS_CAPTION) == WS_CAPTION ? 1 : 0);
    return TRUE;
}

} // namespace

int main() {
    ::EnumWindows(print_window, 0);
    std::fflush(stdout);
    return 0;
}
