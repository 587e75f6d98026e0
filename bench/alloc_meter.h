// Heap bytes in use and their peak, counted by replacing malloc and friends in the benchmark
// executable (glibc only; elsewhere nothing is counted and available() is false).
#pragma once

#include <cstdint>

namespace pellomar::bench {

bool alloc_meter_available();
// Counting starts here; until then malloc and free pass straight through.
void start_alloc_meter();
std::int64_t heap_in_use();
// Restarts the peak at the bytes in use now.
void reset_heap_peak();
std::int64_t heap_peak();

} // namespace pellomar::bench
