#include "AllocCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C library's allocator under its internal names, so the replacements below
// can forward to it without looking anything up at start-up.
extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);
void* __libc_memalign(size_t alignment, size_t n);
void __libc_free(void* p);
}

namespace {
// A trivial thread-local of the executable lives in static TLS: reading or
// writing it never allocates, so the allocator may touch it.
thread_local uint64_t t_nAllocations = 0;
}  // namespace

namespace alloc_counter {
uint64_t Count() { return t_nAllocations; }
}  // namespace alloc_counter

extern "C" {

void* malloc(size_t n) noexcept {
    ++t_nAllocations;
    return __libc_malloc(n);
}

void* calloc(size_t n, size_t size) noexcept {
    ++t_nAllocations;
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n) noexcept {
    // realloc(p, 0) frees; everything else is an allocator call that may move.
    if (n != 0 || !p) ++t_nAllocations;
    return __libc_realloc(p, n);
}

void free(void* p) noexcept { __libc_free(p); }

void* memalign(size_t alignment, size_t n) noexcept {
    ++t_nAllocations;
    return __libc_memalign(alignment, n);
}

void* aligned_alloc(size_t alignment, size_t n) noexcept {
    ++t_nAllocations;
    return __libc_memalign(alignment, n);
}

int posix_memalign(void** pp, size_t alignment, size_t n) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++t_nAllocations;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *pp = p;
    return 0;
}

}  // extern "C"
