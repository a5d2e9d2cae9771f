#pragma once

#include <memory>

namespace ql {

class AsyncChainCancellationToken;

// What every asynchronous task offers to the jobs it runs and to the chain
// token that holds it as its active link. Implementations are thread-safe.
class IAsyncTaskExecutionState {
public:
    virtual ~IAsyncTaskExecutionState() = default;

    // Cancels this task; false when it had already ended.
    virtual bool Cancel() = 0;
    virtual bool IsCancelled() const = 0;
    virtual bool IsCompleted() const = 0;
    // The token of the chain the task belongs to.
    virtual const std::shared_ptr<AsyncChainCancellationToken>& CancellationToken() const = 0;
};

}  // namespace ql
