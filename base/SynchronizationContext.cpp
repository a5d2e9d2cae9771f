/*
 * Keeps each thread's current context and implements the queue that carries work to the thread
 * draining it. Post appends under the mutex; Drain takes the whole queue in one swap and runs it
 * unlocked, so an item can post more work without deadlock. Send builds a blocking call on top of
 * Post.
 */
#include "base/SynchronizationContext.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#include "base/Exceptions.h"
#include "base/QueueSynchronizationContext.h"

namespace ql::base {

namespace {
// Null until the thread sets a context. The strong reference keeps the pointer from Current valid
// while this slot is unchanged.
thread_local std::shared_ptr<SynchronizationContext> t_current;
}

SynchronizationContext::~SynchronizationContext() = default;

void SynchronizationContext::Send(Callback callback) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    Post([&] {
        try {
            callback();
        } catch (...) {
            error = std::current_exception();
        }
        // Notifying under the lock keeps Send from returning, and destroying m and cv on its
        // stack, before notify_one is done with them.
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    if (error) std::rethrow_exception(error);
}

SynchronizationContext* SynchronizationContext::Current() noexcept { return t_current.get(); }
std::shared_ptr<SynchronizationContext> SynchronizationContext::CurrentShared() noexcept { return t_current; }
void SynchronizationContext::SetCurrent(std::shared_ptr<SynchronizationContext> context) noexcept {
    t_current = std::move(context);
}

SynchronizationContextScope::SynchronizationContextScope(std::shared_ptr<SynchronizationContext> context)
    : _previous(SynchronizationContext::CurrentShared()) {
    SynchronizationContext::SetCurrent(std::move(context));
}
SynchronizationContextScope::~SynchronizationContextScope() { SynchronizationContext::SetCurrent(std::move(_previous)); }

QueueSynchronizationContext::QueueSynchronizationContext() = default;
QueueSynchronizationContext::~QueueSynchronizationContext() = default;

void QueueSynchronizationContext::Post(Callback callback) {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(callback));
}

std::size_t QueueSynchronizationContext::Drain() {
    // _draining is only touched by the draining thread; swapping keeps both
    // vectors' capacity so a steady drain allocates nothing.
    {
        std::lock_guard lock(_mutex);
        if (_queue.empty()) return 0;
        _draining.swap(_queue);
    }
    // Running from a local batch leaves _draining empty, so an item that itself calls Drain does
    // not disturb this loop.
    std::vector<Callback> batch;
    batch.swap(_draining);
    const std::size_t count = batch.size();
    for (auto& item : batch) {
        try {
            item();
        } catch (...) {
            // The handler is copied under the lock but called outside it, so it may call Post or
            // SetErrorHandler.
            ErrorHandler handler;
            {
                std::lock_guard lock(_mutex);
                handler = _errorHandler;
            }
            if (handler) {
                handler(std::current_exception());
            } else {
                std::fprintf(stderr, "Unhandled exception in posted work: %s: %s\n",
                             ExceptionTypeName(std::current_exception()).c_str(),
                             ExceptionMessage(std::current_exception()).c_str());
            }
        }
        // Destroys the callback and its captures before the next item runs.
        item = nullptr;
    }
    batch.clear();
    _draining.swap(batch);
    return count;
}

// If one item posts one follow-up, the rounds run 1, 1 and 0 items and the total is 2. The cap
// ends the loop when work keeps reposting itself.
std::size_t QueueSynchronizationContext::DrainUntilEmpty(std::size_t maxRounds) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < maxRounds; ++i) {
        const std::size_t ran = Drain();
        if (ran == 0) break;
        total += ran;
    }
    return total;
}

// Items already taken by a running Drain are not counted.
std::size_t QueueSynchronizationContext::PendingCount() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

void QueueSynchronizationContext::SetErrorHandler(ErrorHandler handler) {
    std::lock_guard lock(_mutex);
    _errorHandler = std::move(handler);
}

}  // namespace ql::base
