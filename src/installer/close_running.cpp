// Closes the Pellomar that runs from a given pellomar.exe the way Windows ends a session: every
// top-level window of that process gets WM_QUERYENDSESSION and then WM_ENDSESSION, as the
// Restart Manager sends them before an update (ENDSESSION_CLOSEAPP) or a log-off sends them
// (ENDSESSION_LOGOFF). Pellomar then autosaves a running session and ends; the next start
// offers the session for recovery. The installer and the uninstaller run this before they
// write or delete anything, so a running program never leaves a mix of old and new files.
// Processes are found by their image's path: only one started from that very file holds it.
//
//   close_running [--check] [--logoff] PROGRAM_PATH [SECONDS]
//
// Exit codes: 0 none runs (any more); with --check, 10 one runs; 11 it refused to end the
// session; 12 it still runs after SECONDS (default 20); 13 it has no window to ask (another
// user's session); 2 wrong use. One line on standard output says what happened.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: tlhelp32.h needs its types.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int NONE_RUNS = 0;
constexpr int RUNS = 10;
constexpr int REFUSED = 11;
constexpr int STILL_RUNS = 12;
constexpr int NO_WINDOW = 13;
constexpr int WRONG_USE = 2;
// As long as Windows waits for one program's answer at a log-off.
constexpr UINT ANSWER_TIMEOUT_MS = 5000;

std::wstring full_path(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    const DWORD size = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (size == 0 || size >= full.size())
        return path;
    full.resize(size);
    // A short (8.3) spelling of the same file must match too.
    std::wstring long_form(32768, L'\0');
    const DWORD long_size =
        GetLongPathNameW(full.c_str(), long_form.data(), DWORD(long_form.size()));
    if (long_size == 0 || long_size >= long_form.size())
        return full;
    long_form.resize(long_size);
    return long_form;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    // File names ignore letter case on Windows.
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring file_name_of(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

struct Running {
    DWORD id = 0;
    HANDLE handle = nullptr;
};

std::vector<Running> processes_running(const std::wstring& program) {
    std::vector<Running> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    const std::wstring name = file_name_of(program);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId() || !same_path(entry.szExeFile, name))
            continue;
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                           entry.th32ProcessID);
        if (!process)
            continue;
        std::wstring image(32768, L'\0');
        DWORD size = DWORD(image.size());
        if (QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
            image.resize(size);
            if (same_path(full_path(image), program)) {
                found.push_back({entry.th32ProcessID, process});
                continue;
            }
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<HWND> top_level_windows_of(DWORD process_id) {
    struct Search {
        DWORD id;
        std::vector<HWND> windows;
    } search{process_id, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == search->id)
                search->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// Windows asks every top-level window, visible or not; the program may answer for each.
bool ask_to_end_session(const std::vector<HWND>& windows, LPARAM reason) {
    bool agreed = true;
    for (HWND window : windows) {
        DWORD_PTR answer = TRUE;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_ABORTIFHUNG,
                                ANSWER_TIMEOUT_MS, &answer) &&
            answer == FALSE)
            agreed = false;
    }
    for (HWND window : windows) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, agreed ? TRUE : FALSE, reason, SMTO_ABORTIFHUNG,
                            ANSWER_TIMEOUT_MS, &ignored);
    }
    return agreed;
}

int close_all(const std::vector<Running>& running, LPARAM reason, DWORD wait_ms) {
    for (const Running& process : running) {
        const std::vector<HWND> windows = top_level_windows_of(process.id);
        if (windows.empty()) {
            std::printf("Pellomar (process %lu) has no window to ask\n", process.id);
            return NO_WINDOW;
        }
        if (!ask_to_end_session(windows, reason)) {
            std::printf("Pellomar (process %lu) refused to end the session\n", process.id);
            return REFUSED;
        }
    }
    const ULONGLONG deadline = GetTickCount64() + wait_ms;
    for (const Running& process : running) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? DWORD(deadline - now) : 0;
        if (WaitForSingleObject(process.handle, left) != WAIT_OBJECT_0) {
            std::printf("Pellomar (process %lu) still runs after %lu s\n", process.id,
                        wait_ms / 1000);
            return STILL_RUNS;
        }
    }
    std::printf("Pellomar closed (%zu process%s)\n", running.size(),
                running.size() == 1 ? "" : "es");
    return NONE_RUNS;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool check = false;
    LPARAM reason = ENDSESSION_CLOSEAPP;
    std::vector<std::wstring> operands;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--check")
            check = true;
        else if (argument == L"--logoff")
            reason = LPARAM(ENDSESSION_LOGOFF);
        else
            operands.push_back(argument);
    }
    if (operands.empty() || operands.size() > 2) {
        std::fputs("use: close_running [--check] [--logoff] PROGRAM_PATH [SECONDS]\n", stderr);
        return WRONG_USE;
    }
    const DWORD wait_ms =
        operands.size() == 2 ? DWORD(std::wcstoul(operands[1].c_str(), nullptr, 10)) * 1000 : 20000;
    const std::vector<Running> running = processes_running(full_path(operands[0]));
    int result = NONE_RUNS;
    if (running.empty()) {
        std::puts("Pellomar does not run");
    } else if (check) {
        std::printf("Pellomar runs (%zu process%s)\n", running.size(),
                    running.size() == 1 ? "" : "es");
        result = RUNS;
    } else {
        result = close_all(running, reason, wait_ms);
    }
    for (const Running& process : running)
        CloseHandle(process.handle);
    return result;
}
