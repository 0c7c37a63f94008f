// Counts the calling thread's heap allocations in the benchmark program.
//
// The program replaces malloc, calloc, realloc and the aligned allocators
// (forwarding to the C library's own), so every allocation of the process is
// seen: the component's std::malloc/std::realloc, and operator new, which the
// C++ runtime implements with malloc.
#pragma once

#include <cstdint>

namespace alloc_counter {

// Allocation calls (malloc, calloc, realloc, aligned forms) made by this thread so far.
uint64_t Count();

}  // namespace alloc_counter
