#pragma once

#include <climits>
#include <deque>
#include <memory>
#include <mutex>

#include "base/CancellationToken.h"
#include "base/TaskFwd.h"

namespace ql::base {

// A counting semaphore whose waits are tasks, so a waiter holds no thread.
// Waiters are served in arrival order. A wait whose token is cancelled ends
// cancelled (TaskCanceledException) and takes no count. Thread-safe; waiters
// are completed after the lock is left.
class AsyncSemaphore {
public:
    explicit AsyncSemaphore(int initialCount, int maxCount = INT_MAX);
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;
    ~AsyncSemaphore();

    Task<> WaitAsync(CancellationToken token = {});

    // Refuses a release past the maximum count (nothing is released then).
    void Release(int count = 1);

    int CurrentCount() const;
    int WaiterCount() const;

private:
    struct Waiter;

    mutable std::mutex _mutex;
    int _count;
    const int _maxCount;
    std::deque<std::shared_ptr<Waiter>> _waiters;
};

}  // namespace ql::base
