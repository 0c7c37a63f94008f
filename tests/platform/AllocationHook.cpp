/*
 * Routes the program's operator new through one function that counts allocations and injects
 * failures. Its state is per thread, and the scope objects set and clear it, so a scope affects
 * just the thread that made it.
 */
#include "AllocationHook.h"

#include <cstdlib>
#include <new>

namespace {
// Trivial thread-locals: touching them never allocates.
thread_local size_t t_count = 0;
thread_local bool t_fail = false;
thread_local size_t t_failAt = 0;  // 0: none
thread_local size_t t_seen = 0;
thread_local bool t_fired = false;

void* Allocate(size_t n) {
    if (t_fail) return nullptr;
    // t_seen advances only while a number is armed: with n = 3, two calls pass, the third fails
    // and the fourth passes because t_seen is then 4.
    if (t_failAt && ++t_seen == t_failAt) {
        t_fired = true;
        return nullptr;
    }
    ++t_count;
    // malloc(0) may return null, which operator new would report as bad_alloc.
    return std::malloc(n ? n : 1);
}
}  // namespace

namespace alloc_hook {
size_t Count() { return t_count; }
FailScope::FailScope() { t_fail = true; }
FailScope::~FailScope() { t_fail = false; }
FailNthScope::FailNthScope(size_t n) {
    t_seen = 0;
    t_fired = false;
    t_failAt = n;
}
FailNthScope::~FailNthScope() { t_failAt = 0; }
bool FailNthScope::Fired() const { return t_fired; }
}  // namespace alloc_hook

// The array forms and the sized deletes of the runtime forward to these.
void* operator new(size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
