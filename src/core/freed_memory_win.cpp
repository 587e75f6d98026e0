/*
 * Relies on the C runtime's _heapmin and ignores whether it fails.
 */
#include "freed_memory.h"

#include <malloc.h>

namespace pellomar {

void return_freed_memory() {
    _heapmin();
}

} // namespace pellomar
