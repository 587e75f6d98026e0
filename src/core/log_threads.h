// Several logs read at once: logs are independent until their figures are added up, so each
// standard thread (whose joins a thread checker sees) takes the next log not yet taken.
#pragma once

#include <cstddef>
#include <functional>

namespace pellomar {

// How many threads are worth it for this many logs: bounded by the processor and by the logs,
// so a folder of few logs, or a machine of one core, is read on the calling thread alone.
std::size_t log_reading_threads(std::size_t logs);

// Calls read(worker, log) once for every log below logs, worker below threads, the calling
// thread being worker 0; one worker's calls never overlap. Returns once every thread has
// ended; the first exception that escaped a call is thrown again then, the logs not yet taken
// left unread.
void read_logs_on_threads(std::size_t logs, std::size_t threads,
                          const std::function<void(std::size_t worker, std::size_t log)>& read);

} // namespace pellomar
