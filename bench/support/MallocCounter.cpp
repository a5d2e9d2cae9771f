/*
 * Replaces the process's C allocation functions with versions that add to two global totals and
 * pass the request on to glibc. The totals only rise, since freeing subtracts nothing. An
 * AllocationScope copies them when constructed, and Report divides the difference by a count, so
 * allocations other threads make in between are included.
 */
#include "bench/support/MallocCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own entry points, which the definitions below forward to; glibc
// exports them precisely so a program can wrap its allocator this way.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<std::int64_t> g_calls{0};
std::atomic<std::int64_t> g_bytes{0};

// Must not allocate, or malloc would call back into it without end. Relaxed order is enough for
// plain totals that guard no other data.
inline void Count(std::size_t bytes) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    Count(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    // A move counts the whole new size, not the growth: going from 100 bytes to 200 in a new block
    // adds 200.
    void* q = __libc_realloc(p, size);
    // Growing in place costs no new block; a move or a fresh block does.
    if (q != nullptr && q != p)
        Count(size);
    return q;
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
    Count(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // On a 64-bit build 24 passes the multiple-of-8 test, but 24 & 23 is 16, so it is no power of
    // two and is refused uncounted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    Count(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace ql::bench {

Allocations AllocationsSoFar() {
    return {g_calls.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

AllocationScope::AllocationScope() : start_(AllocationsSoFar()) {}

void AllocationScope::Report(benchmark::State& state, double per) const {
    // Read before the counters below are written, because inserting them can itself allocate.
    const Allocations now = AllocationsSoFar();
    const double n = per > 0 ? per : static_cast<double>(state.iterations());
    if (n <= 0)
        return;
    state.counters["allocs"] = static_cast<double>(now.calls - start_.calls) / n;
    state.counters["alloc_bytes"] = static_cast<double>(now.bytes - start_.bytes) / n;
}

}  // namespace ql::bench
