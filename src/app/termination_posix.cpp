/*
 * Turns termination signals into an orderly exit, with a pipe between the signal handler and the
 * event loop. The handler can interrupt any code, so the real work waits for the notifier.
 * catch_termination_signals has to run first: without its pipe, end_on_termination_signal returns
 * at once.
 */
#include "termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pellomar {

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int signal_number) {
    // write() may change errno, which the interrupted code might be about to read.
    const int saved_errno = errno;
    const char byte = static_cast<char>(signal_number);
    // Non-blocking: a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

void catch_termination_signals() {
    // A second call changes nothing, and if no pipe can be made the signals keep their current
    // action.
    if (signal_pipe[0] >= 0 || ::pipe(signal_pipe) != 0)
        return;
    for (const int fd : signal_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

void end_on_termination_signal(QObject* owner, std::function<void()> last_words) {
    if (signal_pipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [last_words = std::move(last_words)] {
                         char bytes[16];
                         // Empties the pipe until the non-blocking read finds nothing, so several
                         // signals count as one request.
                         while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
                         }
                         if (last_words)
                             last_words();
                         // Every loop, not only the main one: a box's exec() returns too.
                         QCoreApplication::exit(0);
                     });
}

void restart_after_update() {}

} // namespace pellomar
