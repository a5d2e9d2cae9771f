#pragma once

#include <memory>
#include <thread>

#include "core/async/AsyncContext.h"
#include "core/async/IAsyncTaskDispatcher.h"

namespace ql {

// Runs actions on pool threads, at most maxConcurrency at once in the order
// they were queued. One dispatch loop, a context on the pool, waits for work
// and for a free slot without holding a thread. Actions dispatched from a
// thread other than the main one run at once, outside the limit. Enqueue is
// thread-safe. Disposing ends the loop; actions still queued never run, and
// actions enqueued afterwards are dropped at once.
class WorkerThreadTaskDispatcher final : public IAsyncTaskDispatcher {
public:
    explicit WorkerThreadTaskDispatcher(int maxConcurrency);
    ~WorkerThreadTaskDispatcher() override;

    void Dispatch(Action action) override;
    void Enqueue(Action action) override;
    void Dispose();

    int MaxConcurrency() const { return _maxConcurrency; }

    // State shared with the dispatch loop, which may outlive the dispatcher
    // while it winds down.
    struct Shared;

private:

    std::thread::id _mainThreadId;
    int _maxConcurrency;
    std::shared_ptr<Shared> _shared;
    AsyncContext::Ptr _dispatchContext;
};

}  // namespace ql
