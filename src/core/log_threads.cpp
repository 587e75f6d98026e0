/*
 * Spreads log reads over a few threads that draw indices from one shared counter, and rethrows the
 * first failure once all have joined.
 */
#include "log_threads.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pellomar {

namespace {

// Fewer logs than this a thread are not worth its start.
constexpr std::size_t LOGS_PER_THREAD = 4;
constexpr std::size_t MOST_THREADS = 8;

} // namespace

std::size_t log_reading_threads(std::size_t logs) {
    const auto cores = std::size_t(std::max(QThread::idealThreadCount(), 1));
    // The division rounds down: with 8 cores, 11 logs give 2 threads, and 3 logs give 0, which the
    // outer max lifts to 1.
    return std::max<std::size_t>(1, std::min({cores, MOST_THREADS, logs / LOGS_PER_THREAD}));
}

void read_logs_on_threads(std::size_t logs, std::size_t threads,
                          const std::function<void(std::size_t worker, std::size_t log)>& read) {
    std::atomic<std::size_t> next{0};
    std::mutex failure_guard;
    std::exception_ptr failure;
    const auto work = [&](std::size_t worker) {
        try {
            for (std::size_t log = next++; log < logs; log = next++)
                read(worker, log);
        } catch (...) {
            const std::lock_guard lock(failure_guard);
            if (!failure)
                failure = std::current_exception();
            // Puts the counter past the last log, so other workers stop after their current read.
            next = logs;
        }
    };
    std::vector<std::thread> helpers;
    // With room made first, emplace_back cannot fail on growth while started threads are unjoined,
    // which would terminate the program.
    helpers.reserve(threads);
    for (std::size_t worker = 1; worker < threads; ++worker) {
        // A thread the system refuses leaves its logs to the others.
        try {
            helpers.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
    // Needs no lock, as the joins order each helper's write before this read.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pellomar
