// Gives the heap's free pages back to the system, so that a process that held a large result
// once (a report of years by day) shrinks again when it lets go of it.
#pragma once

namespace pellomar {

void return_freed_memory();

} // namespace pellomar
