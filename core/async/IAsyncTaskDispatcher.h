#pragma once

#include "base/MoveOnlyFunction.h"

namespace ql {

// Decides on which thread a piece of work runs.
class IAsyncTaskDispatcher {
public:
    // Handed over once; captures of up to 64 bytes need no allocation.
    using Action = base::MoveOnlyFunction<void()>;

    virtual ~IAsyncTaskDispatcher() = default;

    // Runs the action on this dispatcher's thread, at once when the caller
    // is already there.
    virtual void Dispatch(Action action) = 0;
    // Hands the action over for later.
    virtual void Enqueue(Action action) { Dispatch(std::move(action)); }
};

}  // namespace ql
