// Runs a command of Pellomar's Add/Remove Programs entry the way deployment tools run it: the
// command line exactly as registered (no shell, no quoting of ours), waited for, and its exit
// code returned as this program's, which is how they learn whether an uninstall worked.
//
//   registered_command VALUE_NAME        (QuietUninstallString, UninstallString)
//
// Exit codes: the command's own; 120 when the entry or the value is missing or the command
// cannot be started.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

constexpr int NOT_RUN = 120;
constexpr wchar_t UNINSTALL_KEY[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pellomar";

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("use: registered_command VALUE_NAME\n", stderr);
        return NOT_RUN;
    }
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, argv[1], flags, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        std::fwprintf(stderr, L"Pellomar's entry has no %ls\n", argv[1]);
        return NOT_RUN;
    }
    std::wstring command(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, argv[1], flags, nullptr, command.data(),
                     &size) != ERROR_SUCCESS) {
        std::fwprintf(stderr, L"Pellomar's %ls cannot be read\n", argv[1]);
        return NOT_RUN;
    }
    command.resize(command.find(L'\0'));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fwprintf(stderr, L"%ls cannot be started (error %lu)\n", command.c_str(),
                      GetLastError());
        return NOT_RUN;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = NOT_RUN;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}
