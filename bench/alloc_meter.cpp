#include "alloc_meter.h"

#include <atomic>
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

// Off until the memory measurements start: the counters' atomics, shared by every thread, cost
// the report's reading threads a quarter of their time in the timed benchmarks (report_all_time
// 25 ms counted, 19.6 ms not, on this machine). A block allocated before and freed after the
// start is subtracted without having been added; the measurements compare peaks within one
// interval, where no such block is freed.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> in_use{0};
std::atomic<std::int64_t> peak{0};

void noted(void* p) {
    if (!p || !counting.load(std::memory_order_relaxed))
        return;
    const std::int64_t now = in_use += std::int64_t(malloc_usable_size(p));
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now))
        ;
}

void forgotten(void* p) {
    if (p && counting.load(std::memory_order_relaxed))
        in_use -= std::int64_t(malloc_usable_size(p));
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    noted(p);
    return p;
}
void free(void* p) {
    forgotten(p);
    __libc_free(p);
}
void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    noted(p);
    return p;
}
void* realloc(void* old, size_t size) {
    // Taken off first, because old's size cannot be read once realloc has released it. If realloc
    // fails, old still stands and is counted again; size 0 frees it, so it stays off.
    forgotten(old);
    void* p = __libc_realloc(old, size);
    if (p)
        noted(p);
    else if (old && size)
        noted(old);
    return p;
}
void* memalign(size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    noted(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

} // extern "C"

namespace pellomar::bench {
bool alloc_meter_available() {
    return true;
}

void start_alloc_meter() {
    counting = true;
}
std::int64_t heap_in_use() {
    return in_use.load();
}
void reset_heap_peak() {
    peak.store(in_use.load());
}
std::int64_t heap_peak() {
    return peak.load();
}
} // namespace pellomar::bench

#else

namespace pellomar::bench {
bool alloc_meter_available() {
    return false;
}
void start_alloc_meter() {}
std::int64_t heap_in_use() {
    return 0;
}
void reset_heap_peak() {}
std::int64_t heap_peak() {
    return 0;
}
} // namespace pellomar::bench

#endif
