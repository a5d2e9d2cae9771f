#pragma once

#include <cstdint>

namespace benchmark {
class State;
}

namespace ql::bench {

// Counts every heap allocation the process makes at the C allocator:
// malloc, calloc, a realloc that moves or creates a block, aligned_alloc,
// posix_memalign and memalign. operator new reaches malloc through the
// standard library, so it is counted too, and so are allocations made inside
// C libraries (zlib, ICU, libcurl) that a count of operator new alone misses.
// A benchmark links MallocCounter.cpp to turn this on.
struct Allocations {
    std::int64_t calls = 0;
    std::int64_t bytes = 0;
};

Allocations AllocationsSoFar();

// Measures the allocations made between construction and Report(), which
// writes them as per-iteration counters ("allocs" and "alloc_bytes") so every
// benchmark reports them under the same names.
class AllocationScope {
public:
    AllocationScope();
    void Report(benchmark::State& state, double per = 0) const;

private:
    Allocations start_;
};

}  // namespace ql::bench
