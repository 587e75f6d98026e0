#include "freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellomar {

void return_freed_memory() {
#if defined(__GLIBC__)
    // glibc keeps what a thread's arena freed for later; this hands the free pages of every
    // arena back.
    malloc_trim(0);
#endif
}

} // namespace pellomar
