#pragma once

#include <cstdint>

namespace ql::bench {

// Number of global operator new calls made so far by this binary (linking
// AllocationCounter.cpp replaces the global allocation functions).
std::int64_t AllocationCount();

}  // namespace ql::bench
