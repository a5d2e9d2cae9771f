/*
 * Hands out a limited count through tasks. A wait either takes a count at once or queues a waiter,
 * and a release serves the queue first and adds only the remainder to the count, so waiters exist
 * only while the count is zero. One mutex guards the count, the queue and the handover of
 * registrations. Whoever removes a waiter from the queue, be it release, cancellation or the
 * destructor, is the one that completes it.
 */
#include "base/AsyncSemaphore.h"

#include <algorithm>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"

namespace ql::base {

struct AsyncSemaphore::Waiter {
    TaskCompletionSource<> source;
    CancellationTokenRegistration registration;
};

AsyncSemaphore::AsyncSemaphore(int initialCount, int maxCount) : _count(initialCount), _maxCount(maxCount) {
    if (initialCount < 0 || initialCount > maxCount) throw ArgumentOutOfRangeException("initialCount");
    if (maxCount <= 0) throw ArgumentOutOfRangeException("maxCount");
}

AsyncSemaphore::~AsyncSemaphore() {
    std::deque<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard lock(_mutex);
        // Emptying the queue first means a late cancellation callback finds nothing to remove. The
        // lock is left before the disposal below because that callback takes the same mutex.
        waiters.swap(_waiters);
    }
    for (auto& w : waiters) {
        // Waits for a cancellation callback running elsewhere: it uses this.
        w->registration.Dispose();
        w->source.TrySetCanceled();
    }
}

Task<> AsyncSemaphore::WaitAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) return Task<>::FromCanceled();
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(_mutex);
        if (_count > 0) {
            --_count;
            return Task<>::CompletedTask();
        }
        _waiters.push_back(waiter);
    }
    Task<> task = waiter->source.GetTask();
    if (token.CanBeCanceled()) {
        // A strong pointer would form a cycle: the waiter owns the registration, which owns the
        // state, which owns this callback.
        std::weak_ptr<Waiter> weak = waiter;
        // Must run unlocked: if the token was cancelled since the first check, the callback runs
        // right here and locks the mutex.
        auto registration = token.Register([this, weak] {
            auto w = weak.lock();
            if (!w) return;
            bool removed = false;
            {
                std::lock_guard lock(_mutex);
                auto it = std::find(_waiters.begin(), _waiters.end(), w);
                if (it != _waiters.end()) {
                    _waiters.erase(it);
                    removed = true;
                }
            }
            if (removed) w->source.TrySetCanceled();
        });
        std::lock_guard lock(_mutex);
        // A waiter completed meanwhile no longer needs the registration; the local one is then
        // disposed after the lock, declared later, is released.
        if (!waiter->source.IsCompleted()) waiter->registration = std::move(registration);
    }
    return task;
}

void AsyncSemaphore::Release(int count) {
    if (count < 1) throw ArgumentOutOfRangeException("releaseCount");
    std::vector<std::shared_ptr<Waiter>> released;
    {
        std::lock_guard lock(_mutex);
        // Only what the waiters don't absorb counts against the maximum: releasing 3 with 1 waiter
        // adds 2. The next line subtracts rather than adds, so it can't overflow near INT_MAX.
        const int toCount = count - std::min(count, static_cast<int>(_waiters.size()));
        if (toCount > _maxCount - _count)
            throw InvalidOperationException("Adding the specified count to the semaphore would cause it to exceed its maximum count.");
        for (int i = 0; i < count; ++i) {
            if (!_waiters.empty()) {
                released.push_back(std::move(_waiters.front()));
                _waiters.pop_front();
            } else {
                ++_count;
            }
        }
    }
    for (auto& w : released) {
        CancellationTokenRegistration registration;
        {
            std::lock_guard lock(_mutex);
            registration = std::move(w->registration);
        }
        registration.Unregister();
        w->source.TrySetResult();
    }
}

int AsyncSemaphore::CurrentCount() const {
    std::lock_guard lock(_mutex);
    return _count;
}

int AsyncSemaphore::WaiterCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_waiters.size());
}

}  // namespace ql::base
