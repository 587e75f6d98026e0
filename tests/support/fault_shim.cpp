// A test-only LD_PRELOAD library that makes chosen file calls fail, so a test can prove that a
// failing disk never costs the bytes a file held. Never linked into the program.
//
//   PELLOMAR_FAULTS     rules separated by commas: "call:occurrence:error", e.g.
//                       "write:1:ENOSPC" (the first write fails), "rename:2+:EACCES" (the
//                       second rename and every later one fail). The error is a name
//                       (ENOSPC, EACCES, EIO, EROFS, EPERM, EDQUOT, EBUSY, ...) or a number;
//                       "SIGKILL" instead kills the process at that call, the way a crash
//                       at exactly that point would.
//                       "SWAP" lets the call go through, but first renames
//                       PELLOMAR_SWAP_FROM over PELLOMAR_SWAP_TO, the way a sync tool puts
//                       another version of a file in place at exactly that point.
//   PELLOMAR_FAULT_DIR  only calls on paths under this folder count and fail.
//
// Calls, by the name used in a rule:
//   open    open, open64, openat, openat64, creat, creat64 (and their checked variants)
//   write   write, pwrite, pwrite64, writev
//   fsync   fsync, fdatasync
//   rename  rename, renameat, renameat2
//   chmod   chmod, fchmod, fchmodat
//   link    link, linkat
//   unlink  unlink, unlinkat
//   stat    stat, lstat, fstat, fstatat, statx (and their 64-bit variants); not among the fault
//           matrix's calls, whose every stat would multiply its rows: a rule names it on purpose
//   read    read, pread, pread64, readv; not among the matrix's calls either
// The variables are read on every call; changing either starts the counts afresh.
// pellomar_fault_hits() tells a test how many calls were made to fail since then,
// pellomar_fault_calls("write") how many such calls on the folder were made at all (a rule
// that never fires, "open:0:EIO", counts the calls of a clean run), and pellomar_fault_trace()
// those calls in order, one line each: the call and the path inside the folder ("." for the
// folder itself; a rename names its target).

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

enum Call { OPEN, WRITE, FSYNC, RENAME, CHMOD, LINK, UNLINK, STAT, READ, CALL_COUNT };

const char* const CALL_NAMES[CALL_COUNT] = {"open", "write",  "fsync", "rename", "chmod",
                                            "link", "unlink", "stat",  "read"};

struct Rule {
    Call call;
    long occurrence;
    bool and_later;
    int error;
};

struct State {
    std::mutex mutex;
    std::string faults_seen;
    std::string dir_seen;
    std::string dir; // resolved
    std::vector<Rule> rules;
    long counts[CALL_COUNT] = {};
    long hits = 0;
    std::string trace;
};

State& state() {
    static State s;
    return s;
}

// Not an errno: the rule kills the process instead of failing the call.
constexpr int KILL_PROCESS = -SIGKILL;
// Not an errno either: the rule swaps another version in and lets the call go through.
constexpr int SWAP_VERSION = -1000;

void swap_version_in() {
    using Rename = int (*)(const char*, const char*);
    static const auto real_rename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* const from = std::getenv("PELLOMAR_SWAP_FROM");
    const char* const to = std::getenv("PELLOMAR_SWAP_TO");
    if (from && to && real_rename(from, to) != 0)
        std::perror("fault library: swap");
}

int error_number(const std::string& name) {
    if (name == "SIGKILL")
        return KILL_PROCESS;
    if (name == "SWAP")
        return SWAP_VERSION;
    static const struct {
        const char* name;
        int value;
    } known[] = {{"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EIO", EIO},        {"EROFS", EROFS},
                 {"EPERM", EPERM},   {"EDQUOT", EDQUOT}, {"EBUSY", EBUSY},    {"ENOENT", ENOENT},
                 {"EEXIST", EEXIST}, {"EAGAIN", EAGAIN}, {"EINTR", EINTR},    {"EXDEV", EXDEV},
                 {"EFBIG", EFBIG},   {"EMFILE", EMFILE}, {"ETXTBSY", ETXTBSY}};
    for (const auto& k : known) {
        if (name == k.name)
            return k.value;
    }
    return std::atoi(name.c_str());
}

void parse_rules(State& s, const char* text) {
    s.rules.clear();
    std::string all = text ? text : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string rule = all.substr(start, end - start);
        start = end + 1;
        const std::size_t c1 = rule.find(':');
        const std::size_t c2 = rule.find(':', c1 == std::string::npos ? c1 : c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos)
            continue;
        const std::string name = rule.substr(0, c1);
        std::string occurrence = rule.substr(c1 + 1, c2 - c1 - 1);
        const bool and_later = !occurrence.empty() && occurrence.back() == '+';
        if (and_later)
            occurrence.pop_back();
        for (int call = 0; call < CALL_COUNT; ++call) {
            if (name == CALL_NAMES[call])
                s.rules.push_back({Call(call), std::atol(occurrence.c_str()), and_later,
                                   error_number(rule.substr(c2 + 1))});
        }
    }
}

// Re-reads the environment; false when no fault is asked for.
bool refresh(State& s) {
    const char* faults = std::getenv("PELLOMAR_FAULTS");
    const char* dir = std::getenv("PELLOMAR_FAULT_DIR");
    const std::string faults_now = faults ? faults : "";
    const std::string dir_now = dir ? dir : "";
    if (faults_now != s.faults_seen || dir_now != s.dir_seen) {
        s.faults_seen = faults_now;
        s.dir_seen = dir_now;
        parse_rules(s, faults);
        char resolved[PATH_MAX];
        s.dir = (!dir_now.empty() && realpath(dir_now.c_str(), resolved)) ? resolved : dir_now;
        for (long& count : s.counts)
            count = 0;
        s.hits = 0;
        s.trace.clear();
    }
    return !s.rules.empty() && !s.dir.empty();
}

bool under_dir(const State& s, const std::string& path) {
    return path.compare(0, s.dir.size(), s.dir) == 0 &&
           (path.size() == s.dir.size() || path[s.dir.size()] == '/');
}

std::string fd_path(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

std::string absolute(int dirfd, const char* path) {
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    std::string base;
    if (dirfd == AT_FDCWD) {
        char cwd[PATH_MAX];
        base = getcwd(cwd, sizeof cwd) ? cwd : "";
    } else {
        base = fd_path(dirfd);
    }
    return base + "/" + path;
}

// Counts the call when it concerns the folder; true (with errno set) when it must fail.
bool should_fail(Call call, const std::string& path) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!refresh(s) || !under_dir(s, path))
        return false;
    const long count = ++s.counts[call];
    s.trace += CALL_NAMES[call];
    s.trace += ' ';
    s.trace += path.size() > s.dir.size() ? path.substr(s.dir.size() + 1) : std::string(".");
    s.trace += '\n';
    for (const Rule& rule : s.rules) {
        if (rule.call == call &&
            (count == rule.occurrence || (rule.and_later && count >= rule.occurrence))) {
            ++s.hits;
            if (rule.error == KILL_PROCESS)
                ::raise(SIGKILL);
            if (rule.error == SWAP_VERSION) {
                swap_version_in();
                return false;
            }
            errno = rule.error;
            return true;
        }
    }
    return false;
}

bool fail_path(Call call, int dirfd, const char* path) {
    if (!std::getenv("PELLOMAR_FAULTS"))
        return false;
    return should_fail(call, absolute(dirfd, path));
}

bool fail_fd(Call call, int fd) {
    if (!std::getenv("PELLOMAR_FAULTS"))
        return false;
    return should_fail(call, fd_path(fd));
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool wants_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

#define PELLOMAR_REAL(name, type) static const auto real_##name = real<type>(#name)

extern "C" {

__attribute__((visibility("default"))) long pellomar_fault_hits() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    refresh(s);
    return s.hits;
}

__attribute__((visibility("default"))) long pellomar_fault_calls(const char* call) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    refresh(s);
    for (int c = 0; c < CALL_COUNT; ++c) {
        if (std::strcmp(call, CALL_NAMES[c]) == 0)
            return s.counts[c];
    }
    return -1;
}

// The trace as it is now; valid until the next call of this function.
__attribute__((visibility("default"))) const char* pellomar_fault_trace() {
    State& s = state();
    static std::string copy;
    std::lock_guard<std::mutex> lock(s.mutex);
    refresh(s);
    copy = s.trace;
    return copy.c_str();
}

// glibc's checked entry points (_FORTIFY_SOURCE) have reserved names, and the library must
// take their place too.
// NOLINTBEGIN(bugprone-reserved-identifier)
int __open_2(const char*, int);
int __open64_2(const char*, int);
int __openat_2(int, const char*, int);
int __openat64_2(int, const char*, int);

#define PELLOMAR_OPEN(name)                                                                        \
    int name(const char* path, int flags, ...) {                                                   \
        PELLOMAR_REAL(name, int (*)(const char*, int, ...));                                       \
        mode_t mode = 0;                                                                           \
        if (wants_mode(flags)) {                                                                   \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = mode_t(va_arg(args, int));                                                      \
            va_end(args);                                                                          \
        }                                                                                          \
        if (fail_path(OPEN, AT_FDCWD, path))                                                       \
            return -1;                                                                             \
        return real_##name(path, flags, mode);                                                     \
    }
PELLOMAR_OPEN(open)
PELLOMAR_OPEN(open64)

#define PELLOMAR_OPENAT(name)                                                                      \
    int name(int dirfd, const char* path, int flags, ...) {                                        \
        PELLOMAR_REAL(name, int (*)(int, const char*, int, ...));                                  \
        mode_t mode = 0;                                                                           \
        if (wants_mode(flags)) {                                                                   \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = mode_t(va_arg(args, int));                                                      \
            va_end(args);                                                                          \
        }                                                                                          \
        if (fail_path(OPEN, dirfd, path))                                                          \
            return -1;                                                                             \
        return real_##name(dirfd, path, flags, mode);                                              \
    }
PELLOMAR_OPENAT(openat)
PELLOMAR_OPENAT(openat64)

int __open_2(const char* path, int flags) {
    PELLOMAR_REAL(__open_2, int (*)(const char*, int));
    return fail_path(OPEN, AT_FDCWD, path) ? -1 : real___open_2(path, flags);
}
int __open64_2(const char* path, int flags) {
    PELLOMAR_REAL(__open64_2, int (*)(const char*, int));
    return fail_path(OPEN, AT_FDCWD, path) ? -1 : real___open64_2(path, flags);
}
int __openat_2(int dirfd, const char* path, int flags) {
    PELLOMAR_REAL(__openat_2, int (*)(int, const char*, int));
    return fail_path(OPEN, dirfd, path) ? -1 : real___openat_2(dirfd, path, flags);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    PELLOMAR_REAL(__openat64_2, int (*)(int, const char*, int));
    return fail_path(OPEN, dirfd, path) ? -1 : real___openat64_2(dirfd, path, flags);
}
// NOLINTEND(bugprone-reserved-identifier)
int creat(const char* path, mode_t mode) {
    PELLOMAR_REAL(creat, int (*)(const char*, mode_t));
    return fail_path(OPEN, AT_FDCWD, path) ? -1 : real_creat(path, mode);
}
int creat64(const char* path, mode_t mode) {
    PELLOMAR_REAL(creat64, int (*)(const char*, mode_t));
    return fail_path(OPEN, AT_FDCWD, path) ? -1 : real_creat64(path, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    PELLOMAR_REAL(write, ssize_t(*)(int, const void*, size_t));
    return fail_fd(WRITE, fd) ? -1 : real_write(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    PELLOMAR_REAL(pwrite, ssize_t(*)(int, const void*, size_t, off_t));
    return fail_fd(WRITE, fd) ? -1 : real_pwrite(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    PELLOMAR_REAL(pwrite64, ssize_t(*)(int, const void*, size_t, off64_t));
    return fail_fd(WRITE, fd) ? -1 : real_pwrite64(fd, data, size, offset);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
    PELLOMAR_REAL(writev, ssize_t(*)(int, const struct iovec*, int));
    return fail_fd(WRITE, fd) ? -1 : real_writev(fd, iov, count);
}

ssize_t read(int fd, void* data, size_t size) {
    PELLOMAR_REAL(read, ssize_t(*)(int, void*, size_t));
    return fail_fd(READ, fd) ? -1 : real_read(fd, data, size);
}
ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    PELLOMAR_REAL(pread, ssize_t(*)(int, void*, size_t, off_t));
    return fail_fd(READ, fd) ? -1 : real_pread(fd, data, size, offset);
}
ssize_t pread64(int fd, void* data, size_t size, off64_t offset) {
    PELLOMAR_REAL(pread64, ssize_t(*)(int, void*, size_t, off64_t));
    return fail_fd(READ, fd) ? -1 : real_pread64(fd, data, size, offset);
}
ssize_t readv(int fd, const struct iovec* iov, int count) {
    PELLOMAR_REAL(readv, ssize_t(*)(int, const struct iovec*, int));
    return fail_fd(READ, fd) ? -1 : real_readv(fd, iov, count);
}

int fsync(int fd) {
    PELLOMAR_REAL(fsync, int (*)(int));
    return fail_fd(FSYNC, fd) ? -1 : real_fsync(fd);
}
int fdatasync(int fd) {
    PELLOMAR_REAL(fdatasync, int (*)(int));
    return fail_fd(FSYNC, fd) ? -1 : real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
    PELLOMAR_REAL(rename, int (*)(const char*, const char*));
    return fail_path(RENAME, AT_FDCWD, to) ? -1 : real_rename(from, to);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    PELLOMAR_REAL(renameat, int (*)(int, const char*, int, const char*));
    return fail_path(RENAME, to_dir, to) ? -1 : real_renameat(from_dir, from, to_dir, to);
}
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    PELLOMAR_REAL(renameat2, int (*)(int, const char*, int, const char*, unsigned));
    return fail_path(RENAME, to_dir, to) ? -1 : real_renameat2(from_dir, from, to_dir, to, flags);
}

int chmod(const char* path, mode_t mode) {
    PELLOMAR_REAL(chmod, int (*)(const char*, mode_t));
    return fail_path(CHMOD, AT_FDCWD, path) ? -1 : real_chmod(path, mode);
}
int fchmod(int fd, mode_t mode) {
    PELLOMAR_REAL(fchmod, int (*)(int, mode_t));
    return fail_fd(CHMOD, fd) ? -1 : real_fchmod(fd, mode);
}
int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
    PELLOMAR_REAL(fchmodat, int (*)(int, const char*, mode_t, int));
    return fail_path(CHMOD, dirfd, path) ? -1 : real_fchmodat(dirfd, path, mode, flags);
}

int link(const char* from, const char* to) {
    PELLOMAR_REAL(link, int (*)(const char*, const char*));
    return fail_path(LINK, AT_FDCWD, to) ? -1 : real_link(from, to);
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    PELLOMAR_REAL(linkat, int (*)(int, const char*, int, const char*, int));
    return fail_path(LINK, to_dir, to) ? -1 : real_linkat(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
    PELLOMAR_REAL(unlink, int (*)(const char*));
    return fail_path(UNLINK, AT_FDCWD, path) ? -1 : real_unlink(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
    PELLOMAR_REAL(unlinkat, int (*)(int, const char*, int));
    return fail_path(UNLINK, dirfd, path) ? -1 : real_unlinkat(dirfd, path, flags);
}

int stat(const char* path, struct stat* st) {
    PELLOMAR_REAL(stat, int (*)(const char*, struct stat*));
    return fail_path(STAT, AT_FDCWD, path) ? -1 : real_stat(path, st);
}
int stat64(const char* path, struct stat64* st) {
    PELLOMAR_REAL(stat64, int (*)(const char*, struct stat64*));
    return fail_path(STAT, AT_FDCWD, path) ? -1 : real_stat64(path, st);
}
int lstat(const char* path, struct stat* st) {
    PELLOMAR_REAL(lstat, int (*)(const char*, struct stat*));
    return fail_path(STAT, AT_FDCWD, path) ? -1 : real_lstat(path, st);
}
int lstat64(const char* path, struct stat64* st) {
    PELLOMAR_REAL(lstat64, int (*)(const char*, struct stat64*));
    return fail_path(STAT, AT_FDCWD, path) ? -1 : real_lstat64(path, st);
}
int fstat(int fd, struct stat* st) {
    PELLOMAR_REAL(fstat, int (*)(int, struct stat*));
    return fail_fd(STAT, fd) ? -1 : real_fstat(fd, st);
}
int fstat64(int fd, struct stat64* st) {
    PELLOMAR_REAL(fstat64, int (*)(int, struct stat64*));
    return fail_fd(STAT, fd) ? -1 : real_fstat64(fd, st);
}
int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    PELLOMAR_REAL(fstatat, int (*)(int, const char*, struct stat*, int));
    return fail_path(STAT, dirfd, path) ? -1 : real_fstatat(dirfd, path, st, flags);
}
int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
    PELLOMAR_REAL(fstatat64, int (*)(int, const char*, struct stat64*, int));
    return fail_path(STAT, dirfd, path) ? -1 : real_fstatat64(dirfd, path, st, flags);
}
int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st) {
    PELLOMAR_REAL(statx, int (*)(int, const char*, int, unsigned, struct statx*));
    // An empty path with AT_EMPTY_PATH asks about the descriptor itself.
    const bool of_fd = path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0;
    const bool fail = of_fd ? fail_fd(STAT, dirfd) : fail_path(STAT, dirfd, path);
    return fail ? -1 : real_statx(dirfd, path, flags, mask, st);
}

} // extern "C"
