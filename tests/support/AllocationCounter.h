#pragma once

#include <cstdint>

namespace ql::test {

// Number of global operator new calls made so far by this binary. Linking
// AllocationCounter.cpp replaces the global allocation functions, so a test
// or benchmark binary that counts allocations links it and nothing else
// that replaces them (the sanitizers' own checks stay in other binaries).
std::int64_t AllocationCount();

}  // namespace ql::test
