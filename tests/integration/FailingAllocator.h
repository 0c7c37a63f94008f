// An allocator that fails on demand, for the component's allocations only.
//
// The test executable replaces malloc, calloc, realloc and free (forwarding to
// glibc's own entry points) and the operator new family. A call counts as the
// component's when its caller's code lies in libvantor.so; only those are
// counted and failed, so the test framework and the hosts keep working.
//
// AddressSanitizer replaces malloc itself, so under it the allocator is not
// built and Available() is false: these tests run in the normal build only.
#pragma once

#include <cstdint>

namespace failalloc {

// Whether the replacement is built into this executable (not under AddressSanitizer).
bool Available();
// From now on, the component's allocation number n (1 = the next one) fails,
// and with bEvery every one after it as well. Counting restarts at 0.
void FailFrom(uint64_t n, bool bEvery = false);
// Stops failing; counting goes on.
void Disarm();
// The component's allocations since the last FailFrom, and how many were failed.
uint64_t Count();
uint64_t Failed();

}  // namespace failalloc
