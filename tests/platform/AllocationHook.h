// Replaces the global operator new of the test program so that a test can
// count the calling thread's allocations or make them fail. The platform
// library allocates through the same operator.
#pragma once

#include <cstddef>

namespace alloc_hook {

// Allocations made by the calling thread so far.
size_t Count();

// While alive, every allocation of the calling thread fails with std::bad_alloc.
class FailScope {
public:
    FailScope();
    ~FailScope();
    FailScope(const FailScope&) = delete;
    FailScope& operator=(const FailScope&) = delete;
};

}  // namespace alloc_hook
