// Crash torture for tests: a forked child repeats one write in a loop and is killed with
// SIGKILL after a chosen moment; the pipe tells which writes it began and which it finished.
// POSIX only.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pellomar::test {

struct Life {
    int started = 0;
    int done = 0;
    bool killed = false; // false: the child ended by itself, its write threw
};

// The child runs write(first), write(first + 1), ... until it is killed.
inline Life run_and_kill(const std::function<void(int)>& write, int first,
                         std::chrono::microseconds delay) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        for (int i = first;; ++i) {
            if (::write(fds[1], "s", 1) != 1)
                ::_exit(2);
            try {
                write(i);
            } catch (...) {
                ::_exit(3);
            }
            if (::write(fds[1], "d", 1) != 1)
                ::_exit(2);
        }
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    Life life;
    life.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < n; ++i)
            (buffer[i] == 's' ? life.started : life.done)++;
    }
    ::close(fds[0]);
    return life;
}

// The range of kill moments: about twice what one write takes here (the flush to disk
// dominates), so kills fall before, inside and after it.
inline std::chrono::microseconds kill_range(const std::function<void()>& one_write) {
    one_write();
    const auto begin = std::chrono::steady_clock::now();
    one_write();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begin);
    return std::clamp(2 * took, std::chrono::microseconds(1000), std::chrono::microseconds(100000));
}

} // namespace pellomar::test
