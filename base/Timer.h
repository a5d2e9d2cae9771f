#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "base/MoveOnlyFunction.h"

namespace ql::base {

// One timer thread over the steady clock for every delay of the process.
// It runs no user code: a due callback is queued to the thread pool.
class Timer {
public:
    using Callback = MoveOnlyFunction<void()>;

    // Returns an id for Cancel.
    static std::uint64_t Schedule(std::chrono::milliseconds delay, Callback callback);

    // True when the callback was removed before it was queued.
    static bool Cancel(std::uint64_t id);

    static std::size_t PendingCount();
};

}  // namespace ql::base
