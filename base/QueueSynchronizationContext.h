#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "base/SynchronizationContext.h"

namespace ql::base {

// The main thread's context: a queue that its owner (the engine's frame)
// drains. A drain runs only what was posted before it began, in the order of
// posting; work posted during a drain runs on the next one. An item that
// throws is reported through the error handler and does not stop the drain.
// Thread-safe: any thread may post.
class QueueSynchronizationContext final : public SynchronizationContext {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    QueueSynchronizationContext();
    ~QueueSynchronizationContext() override;

    void Post(Callback callback) override;

    // Runs what was queued when the call began; returns how many items ran.
    std::size_t Drain();

    // Drains repeatedly until nothing is queued (for shutting down without
    // dropping a queued resumption), at most maxRounds rounds.
    std::size_t DrainUntilEmpty(std::size_t maxRounds = 1000);

    std::size_t PendingCount() const;

    // Where an exception of a drained item goes; by default it is written to
    // standard error.
    void SetErrorHandler(ErrorHandler handler);

private:
    mutable std::mutex _mutex;
    std::vector<Callback> _queue;
    std::vector<Callback> _draining;
    ErrorHandler _errorHandler;
};

}  // namespace ql::base
