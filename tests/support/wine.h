// Whether a Windows test runs under Wine rather than on Windows itself, for the few cases where
// the Linux file system beneath Wine sets a limit Windows does not have.
#pragma once

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace pellomar::test {

inline bool running_under_wine() {
#ifdef Q_OS_WIN
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace pellomar::test
