#pragma once

#include <cstdint>

namespace ql {

enum class AsyncPriority : std::int32_t { High = 0, Default = 1, Low = 2 };

struct AsyncPriorityExtensions {
    // The number of priorities; the work queue keeps one waiting list each.
    static constexpr int AsyncPriorityCount = 3;
};

}  // namespace ql
