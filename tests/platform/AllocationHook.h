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

// While alive, the calling thread's allocation number n (1 = the next one)
// fails, and only that one.
class FailNthScope {
public:
    explicit FailNthScope(size_t n);
    ~FailNthScope();
    FailNthScope(const FailNthScope&) = delete;
    FailNthScope& operator=(const FailNthScope&) = delete;
    // Whether allocation n was reached (and failed).
    bool Fired() const;
};

}  // namespace alloc_hook
