// A program that will not let the session end: its window, titled "Pellomar", answers FALSE to
// WM_QUERYENDSESSION and goes on after WM_ENDSESSION. The installer test puts it in place of
// pellomar.exe, to see the installer and the uninstaller fail without changing anything when
// the running program cannot be closed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return FALSE;
    case WM_ENDSESSION:
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = on_message;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"StubbornWindow";
    RegisterClassW(&window_class);
    HWND window = CreateWindowW(L"StubbornWindow", L"Pellomar", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                                200, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
