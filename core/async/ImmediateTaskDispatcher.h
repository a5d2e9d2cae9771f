#pragma once

#include "core/async/IAsyncTaskDispatcher.h"

namespace ql {

// Runs every action at once on the calling thread.
class ImmediateTaskDispatcher final : public IAsyncTaskDispatcher {
public:
    void Dispatch(Action action) override { action(); }
};

}  // namespace ql
