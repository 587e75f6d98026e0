// Closes the Pellomar that runs from a given pellomar.exe the way Windows ends a session: every
// top-level window of that process gets WM_QUERYENDSESSION and then WM_ENDSESSION, as the
// Restart Manager sends them before an update (ENDSESSION_CLOSEAPP) or a log-off sends them
// (ENDSESSION_LOGOFF). Pellomar then autosaves a running session and ends; the next start
// offers the session for recovery. The installer and the uninstaller run this before they
// write or delete anything, so a running program never leaves a mix of old and new files.
// Processes are found by their image's path: only one started from that very file holds it.
//
// An update starts again what it closed, as the user who ran it: --keep-users hands the access
// token of each Pellomar it closed to the process that started this one (the installer, which
// holds it while it writes the new files) and writes the handles' values into FILE; at the
// installer's end, --start-again takes them back and starts PROGRAM_PATH with each, in that
// user's session, desktop and environment. The installer runs elevated, the user's Pellomar
// did not: starting it from the installer's own token would give it the wrong rights, and for
// an administrator who is another account, the wrong user's logs.
//
// An uninstaller run in place (the quiet uninstall command, so that its caller waits for it and
// gets its exit code) holds its own file open to its end: it runs a copy of this program from
// the temporary folder with --remove-after-exit, which removes that file once it can, then its
// folder when empty; the copy's own file goes at the next start of Windows.
//
//   close_running [--check] [--logoff] [--keep-users FILE] PROGRAM_PATH [SECONDS]
//   close_running --start-again FILE PROGRAM_PATH
//   close_running --remove-after-exit UNINSTALLER_PATH
//
// Exit codes: 0 none runs (any more), or all kept users' programs started again; with --check,
// 10 one runs; 11 it refused to end the session; 12 it still runs after SECONDS (default 20);
// 13 it has no window to ask (another user's session); 14 a program could not be started
// again, or the uninstaller not removed; 2 wrong use. One line on standard output says what
// happened.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: tlhelp32.h needs its types.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
#include <userenv.h>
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
constexpr int NOT_DONE = 14;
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

std::wstring folder_of(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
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

// The process that started this one: the installer, which waits for it.
DWORD parent_process_id() {
    DWORD parent = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return parent;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// What starting a program as another user takes: a primary token to duplicate and assign.
constexpr DWORD START_AS_RIGHTS = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY;

// Opened while the processes still run: a process that ended may no longer give its token.
std::vector<HANDLE> tokens_of(const std::vector<Running>& running) {
    std::vector<HANDLE> tokens;
    for (const Running& process : running) {
        HANDLE token = nullptr;
        if (OpenProcessToken(process.handle, START_AS_RIGHTS, &token))
            tokens.push_back(token);
        else
            std::printf("The user of Pellomar (process %lu) is not known: it will not start again "
                        "(error %lu)\n",
                        process.id, GetLastError());
    }
    return tokens;
}

// Hands each token to the parent and names the handles in FILE, one value a line. Closes ours.
void keep_users(const std::vector<HANDLE>& tokens, const std::wstring& file) {
    const HANDLE parent = OpenProcess(PROCESS_DUP_HANDLE, FALSE, parent_process_id());
    FILE* out = parent ? _wfopen(file.c_str(), L"w") : nullptr;
    if (!out)
        std::printf("The users of the Pellomar closed could not be kept (error %lu): it will not "
                    "start again\n",
                    GetLastError());
    for (HANDLE token : tokens) {
        HANDLE in_parent = nullptr;
        if (out && DuplicateHandle(GetCurrentProcess(), token, parent, &in_parent, 0, FALSE,
                                   DUPLICATE_SAME_ACCESS))
            std::fprintf(out, "%llu\n",
                         static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(in_parent)));
        CloseHandle(token);
    }
    if (out && std::fclose(out) != 0)
        std::puts("The users of the Pellomar closed could not be written down: it will not start "
                  "again");
    if (parent)
        CloseHandle(parent);
}

// Started the way the user's shell starts it: the user's own environment (APPDATA, the
// Documents folder) from the user's profile, on the interactive desktop, in the program's folder.
bool start_as(HANDLE token, const std::wstring& program) {
    void* environment = nullptr;
    if (!CreateEnvironmentBlock(&environment, token, FALSE))
        environment = nullptr;
    std::wstring command_line = L"\"" + program + L"\"";
    const std::wstring folder = folder_of(program);
    std::wstring desktop = L"winsta0\\default";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION started{};
    const DWORD flags = environment ? CREATE_UNICODE_ENVIRONMENT : 0;
    // An administrator may start a program with a token of another user (SeImpersonatePrivilege,
    // through the Secondary Logon service); the local system account, as deployment tools run
    // installers, may assign it itself.
    BOOL done =
        CreateProcessWithTokenW(token, LOGON_WITH_PROFILE, program.c_str(), command_line.data(),
                                flags, environment, folder.c_str(), &startup, &started);
    const DWORD with_token_error = done ? 0 : GetLastError();
    if (!done)
        done = CreateProcessAsUserW(token, program.c_str(), command_line.data(), nullptr, nullptr,
                                    FALSE, flags, environment, folder.c_str(), &startup, &started);
    const DWORD as_user_error = done ? 0 : GetLastError();
    if (environment)
        DestroyEnvironmentBlock(environment);
    if (!done) {
        std::printf("Pellomar could not be started again (error %lu, then %lu)\n", with_token_error,
                    as_user_error);
        return false;
    }
    std::printf("Pellomar started again (process %lu)\n", started.dwProcessId);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

int start_again(const std::wstring& file, const std::wstring& program) {
    FILE* in = _wfopen(file.c_str(), L"r");
    if (!in) {
        std::puts("No Pellomar was closed: none to start again");
        return NONE_RUNS;
    }
    const HANDLE parent = OpenProcess(PROCESS_DUP_HANDLE, FALSE, parent_process_id());
    int result = parent ? NONE_RUNS : NOT_DONE;
    unsigned long long value = 0;
    while (parent && std::fscanf(in, "%llu", &value) == 1) {
        HANDLE token = nullptr;
        if (!DuplicateHandle(parent, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)),
                             GetCurrentProcess(), &token, 0, FALSE,
                             DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE)) {
            std::printf("The user of a Pellomar closed is not known any more (error %lu)\n",
                        GetLastError());
            result = NOT_DONE;
            continue;
        }
        if (!start_as(token, program))
            result = NOT_DONE;
        CloseHandle(token);
    }
    if (!parent)
        std::printf("The installer's kept users cannot be read (error %lu)\n", GetLastError());
    std::fclose(in);
    if (parent)
        CloseHandle(parent);
    return result;
}

// How long the uninstaller may take after starting this copy: its last steps are a few
// deletions in the registry and the Start menu.
constexpr int REMOVE_ATTEMPTS = 600;
constexpr DWORD REMOVE_PAUSE_MS = 100;

int remove_after_exit(const std::wstring& uninstaller) {
    // Not in the way of the folder's removal.
    std::wstring own(32768, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), DWORD(own.size())));
    SetCurrentDirectoryW(folder_of(own).c_str());
    // Deleting fails while the uninstaller runs, and works once it has ended.
    bool removed = false;
    for (int attempt = 0; attempt < REMOVE_ATTEMPTS && !removed; ++attempt) {
        removed = DeleteFileW(uninstaller.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
        if (!removed)
            Sleep(REMOVE_PAUSE_MS);
    }
    if (removed) {
        // Only when empty: anything the user put there stays.
        RemoveDirectoryW(folder_of(uninstaller).c_str());
        std::puts("The uninstaller was removed");
    } else {
        MoveFileExW(uninstaller.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExW(folder_of(uninstaller).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        std::puts("The uninstaller still runs: it is removed at the next start of Windows");
    }
    // A running program's file cannot be deleted, so this copy goes at the next start.
    MoveFileExW(own.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return removed ? NONE_RUNS : NOT_DONE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool check = false;
    LPARAM reason = ENDSESSION_CLOSEAPP;
    std::wstring keep_file;
    std::wstring start_again_file;
    std::vector<std::wstring> operands;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--check")
            check = true;
        else if (argument == L"--logoff")
            reason = LPARAM(ENDSESSION_LOGOFF);
        else if (argument == L"--keep-users" && i + 1 < argc)
            keep_file = argv[++i];
        else if (argument == L"--start-again" && i + 1 < argc)
            start_again_file = argv[++i];
        else if (argument == L"--remove-after-exit" && i + 1 < argc && argc == 3)
            return remove_after_exit(full_path(argv[++i]));
        else
            operands.push_back(argument);
    }
    const bool starting = !start_again_file.empty();
    if (operands.empty() || operands.size() > (starting ? 1U : 2U) ||
        (starting && (check || !keep_file.empty()))) {
        std::fputs(
            "use: close_running [--check] [--logoff] [--keep-users FILE] PROGRAM_PATH "
            "[SECONDS]\n     close_running --start-again FILE PROGRAM_PATH\n     close_running "
            "--remove-after-exit UNINSTALLER_PATH\n",
            stderr);
        return WRONG_USE;
    }
    if (starting)
        return start_again(start_again_file, full_path(operands[0]));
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
        const std::vector<HANDLE> tokens =
            keep_file.empty() ? std::vector<HANDLE>{} : tokens_of(running);
        result = close_all(running, reason, wait_ms);
        if (result == NONE_RUNS && !keep_file.empty())
            keep_users(tokens, keep_file);
        else
            for (HANDLE token : tokens)
                CloseHandle(token);
    }
    for (const Running& process : running)
        CloseHandle(process.handle);
    return result;
}
