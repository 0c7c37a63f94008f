/*
 * Takes over the process's heap entry points and decides, call by call, whether to pass a request
 * to glibc or refuse it. Each allocating entry hands its own return address to ShouldFail, which
 * ignores callers outside the code segment of libvantor.so, counts the rest and compares the count
 * with the armed number. FailFrom has to run first: it finds that segment, and until then the
 * range is empty and nothing is counted. Under AddressSanitizer only inert stubs are built.
 */
#include "FailingAllocator.h"

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_FAILALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer this way. The test is nested because a compiler without
// __has_feature could not parse the call on the #elif line.
#define VANTOR_FAILALLOC 0
#endif
#endif
#ifndef VANTOR_FAILALLOC
#define VANTOR_FAILALLOC 1
#endif

#if VANTOR_FAILALLOC

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vantor/vantor.h"

extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);
void __libc_free(void* p);
}

namespace {

// The code of libvantor.so, found once.
std::atomic<uintptr_t> g_uCodeStart{0};
std::atomic<uintptr_t> g_uCodeEnd{0};
std::atomic<bool> g_bRangeKnown{false};

std::atomic<uint64_t> g_nCount{0};
std::atomic<uint64_t> g_nFailed{0};
std::atomic<uint64_t> g_nFailAt{0};  // 0: never
std::atomic<bool> g_bEvery{false};

int FindComponent(dl_phdr_info* info, size_t, void* pTarget) {
    const uintptr_t target = reinterpret_cast<uintptr_t>(pTarget);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (target >= start && target < start + ph.p_memsz) {
            g_uCodeStart = start;
            g_uCodeEnd = start + ph.p_memsz;
            // A nonzero result ends dl_iterate_phdr; the 0 below moves it on to the next loaded
            // object.
            return 1;
        }
    }
    return 0;
}

// The first run comes before anything is armed, so allocations made by the lookups pass through.
// If a lookup fails the range stays 0 to 0 and no caller ever matches.
void LearnRange() {
    if (g_bRangeKnown) return;
    // The address of an export, resolved in the component's own object.
    void* p = dlsym(RTLD_DEFAULT, "DllGetClassObject");
    Dl_info di;
    if (p && dladdr(p, &di) && di.dli_saddr) dl_iterate_phdr(FindComponent, di.dli_saddr);
    g_bRangeKnown = true;
}

// True when this allocation, made from code at pCaller, is to fail.
bool ShouldFail(void* pCaller) {
    if (g_nFailAt == 0 && !g_bRangeKnown) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(pCaller);
    if (a < g_uCodeStart || a >= g_uCodeEnd) return false;
    const uint64_t n = ++g_nCount;
    const uint64_t at = g_nFailAt;
    // With FailFrom(2), n = 1 passes, n = 2 fails and n = 3 passes again, or fails too with
    // bEvery. With 0 the calls are only counted.
    if (at == 0 || n < at || (n > at && !g_bEvery)) return false;
    ++g_nFailed;
    return true;
}

}  // namespace

namespace failalloc {
bool Available() { return true; }
void FailFrom(uint64_t n, bool bEvery) {
    LearnRange();
    g_nCount = 0;
    g_nFailed = 0;
    g_bEvery = bEvery;
    // Stored last, so that arming from the disarmed state starts with both counters already at
    // zero.
    g_nFailAt = n;
}
void Disarm() { g_nFailAt = 0; }
uint64_t Count() { return g_nCount; }
uint64_t Failed() { return g_nFailed; }
}  // namespace failalloc

extern "C" {
void* malloc(size_t n) {
    // The return address must be taken here: inside ShouldFail it would point into this executable
    // and never match.
    if (ShouldFail(__builtin_return_address(0))) return nullptr;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    if (ShouldFail(__builtin_return_address(0))) return nullptr;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    if (ShouldFail(__builtin_return_address(0))) return nullptr;
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

// The operator new family: the caller seen here is the code that asked for the object.
void* operator new(std::size_t n) {
    if (ShouldFail(__builtin_return_address(0))) throw std::bad_alloc();
    // A request for zero bytes must still give a non-null pointer, hence at least 1.
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (ShouldFail(__builtin_return_address(0))) throw std::bad_alloc();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (ShouldFail(__builtin_return_address(0))) return nullptr;
    return __libc_malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (ShouldFail(__builtin_return_address(0))) return nullptr;
    return __libc_malloc(n ? n : 1);
}
// Memory from operator new came from __libc_malloc, so each delete form gives it back to
// __libc_free.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }

#else

namespace failalloc {
bool Available() { return false; }
void FailFrom(uint64_t, bool) {}
void Disarm() {}
uint64_t Count() { return 0; }
uint64_t Failed() { return 0; }
}  // namespace failalloc

#endif
