/*
 * Pairs prioritized work with a fixed set of worker objects through two semaphores, one counting
 * posted items and the other free workers. An enqueue registers for cancellation, pushes its item
 * under the lock, posts a work permit and awaits the item's completion source. A single loop
 * collects one permit of each kind, takes the best waiting item and starts it in a separate
 * context, which hands back the worker and its permit at the end. Whoever removes an item from its
 * list under the lock, be it the loop, a cancellation or Dispose, becomes responsible for
 * completing it.
 */
#pragma once

#include <array>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/AsyncSemaphore.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/ProfilerCounter.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/async/AsyncPriority.h"
#include "core/async/VoidResult.h"

namespace ql {

// Runs work items on a fixed pool of MaxConcurrency workers, highest
// priority first and, within a priority, in order of enqueue. Priority is
// decided when a worker frees up, not at enqueue.
//
// Every enqueue must come from inside an asynchronous context; its task
// completes when the item has run, fails with the item's failure, or fails
// with AsyncCancelException when the enqueuer's context is cancelled before
// the item starts (or while it runs: the work is not stopped, but the
// enqueue fails all the same).
//
// Threading: one lock guards the priority lists, the wait count and the idle
// workers; no completion source is completed and no semaphore released while
// it is held, so enqueuers' continuations never run under it. The dispatch
// loop and every item run on pool threads in contexts of their own; they
// share the queue's state, so disposing the queue while they wind down is
// safe. Dispose is called once by the owner.
template <class TWorker, class TWork>
class AsyncQueue {
public:
    AsyncQueue(int maxConcurrency, ProfilerCounter* profilerWaitCount, ProfilerCounter* profilerRunCount)
        : _shared(std::make_shared<Shared>(maxConcurrency, profilerWaitCount, profilerRunCount)),
          _maxConcurrency(maxConcurrency) {
        // The loop captures the shared state instead of this, so it may outlive the queue object.
        auto shared = _shared;
        _workerThreadContext = AsyncContext::Create([shared]() { return WorkerThread(shared); });
        _workerThreadContext->StartOnWorkerThread();
    }

    AsyncQueue(const AsyncQueue&) = delete;
    AsyncQueue& operator=(const AsyncQueue&) = delete;

    // After an explicit Dispose this second pass finds the loop's context field cleared and,
    // unless work was enqueued in between, empty lists.
    ~AsyncQueue() { Dispose(); }

    int MaxConcurrency() const { return _maxConcurrency; }

    base::Task<> EnqueueAsync(TWork work, AsyncPriority priority = AsyncPriority::Default) {
        return Enqueue(_shared, std::move(work), priority);
    }

    base::Task<VoidResult> EnqueueAsyncVoid(TWork work, AsyncPriority priority = AsyncPriority::Default) {
        return EnqueueVoid(_shared, std::move(work), priority);
    }

    // Stops the dispatch loop and fails every waiting item with
    // AsyncCancelException, oldest first per priority. Running items finish.
    void Dispose() {
        // Cancelling comes first so that the loop stops taking work. An item it took before the
        // lock below is acquired is no longer in a list and is completed by the loop's side.
        AsyncContext::Cancel(_workerThreadContext);
        std::vector<QueuedWork> taken;
        {
            std::lock_guard lock(_shared->mutex);
            for (auto& list : _shared->work) {
                for (auto& item : list) taken.push_back(std::move(item));
                list.clear();
            }
            _shared->waitCount = 0;
            _shared->PublishWaitCount();
        }
        for (auto& item : taken) item.CompletionSource.TrySetException(std::make_exception_ptr(AsyncCancelException()));
    }

    std::string DebugDump() const {
        std::lock_guard lock(_shared->mutex);
        std::ostringstream out;
        // A profiler counter, when present, takes precedence over the queue's own count, so a
        // value set on it from elsewhere shows up here.
        const auto waits = _shared->profilerWaitCount ? _shared->profilerWaitCount->Value() : _shared->waitCount;
        const auto runs = _shared->profilerRunCount ? _shared->profilerRunCount->Value() : _shared->runCount;
        out << "Wait Count: (" << waits << ")\n";
        out << "Run Count: (" << runs << ")\n";
        out << "Workers:\n";
        // ToString runs under the queue's lock, so a worker must not call back into the queue from
        // it. Workers that return no text are left out.
        for (const auto& worker : _shared->workers) {
            if (auto text = worker->ToString()) out << "  - " << *text << "\n";
        }
        return out.str();
    }

private:
    struct QueuedWork {
        AsyncContext::Ptr Context;
        TWork Work;
        base::TaskCompletionSource<VoidResult> CompletionSource;
    };

    // Held jointly by the queue, the loop, running items and cancellation callbacks, and freed
    // with the last of them.
    struct Shared {
        Shared(int maxConcurrency, ProfilerCounter* wait, ProfilerCounter* run)
            : workerSemaphore(maxConcurrency), profilerWaitCount(wait), profilerRunCount(run) {
            if (maxConcurrency < 1) throw base::ArgumentOutOfRangeException("maxConcurrency");
            for (int i = 0; i < maxConcurrency; ++i) {
                workers.push_back(std::make_unique<TWorker>());
                available.push_back(workers.back().get());
            }
        }

        void PublishWaitCount() {
            // Stores the absolute count, so the last writer wins, whereas the run counter moves in
            // steps of one.
            if (profilerWaitCount) profilerWaitCount->SetValue(waitCount);
        }

        mutable std::mutex mutex;
        std::vector<std::unique_ptr<TWorker>> workers;
        // Indexed by the numeric value of AsyncPriority, so High is list 0 and is scanned first.
        std::array<std::deque<QueuedWork>, AsyncPriorityExtensions::AsyncPriorityCount> work;
        // Idle workers, as plain pointers into the vector above, which keeps ownership and does
        // not change after construction.
        std::deque<TWorker*> available;
        base::AsyncSemaphore workSemaphore{0};
        base::AsyncSemaphore workerSemaphore;
        int waitCount = 0;
        int runCount = 0;
        ProfilerCounter* profilerWaitCount;
        ProfilerCounter* profilerRunCount;
    };

    static base::Task<> Enqueue(std::shared_ptr<Shared> shared, TWork work, AsyncPriority priority) {
        const int index = static_cast<int>(priority);
        if (index < 0 || index >= AsyncPriorityExtensions::AsyncPriorityCount)
            throw base::ArgumentOutOfRangeException("priority");
        AsyncContext::Ptr context = AsyncContext::Current();
        if (!context) throw base::InvalidOperationException("Work can only be queued from inside an asynchronous context.");

        base::TaskCompletionSource<VoidResult> source;
        // Registered before the lock is taken: the callback locks the same non-recursive mutex and
        // would deadlock if it ran on this thread under it. The registration stays in the
        // coroutine frame until the item has completed.
        auto registration =
            context->CancellationToken().Register([shared, source] { RemoveOnCancel(shared, source); });
        {
            std::lock_guard lock(shared->mutex);
            // A cancellation that arrived before the push had no item to remove, so it is caught
            // here. A later one waits for the lock in RemoveOnCancel and then finds the item.
            if (context->IsCancelled()) throw AsyncCancelException();
            shared->work[index].push_back({context, std::move(work), source});
            ++shared->waitCount;
            shared->PublishWaitCount();
        }
        shared->workSemaphore.Release();
        co_await source.GetTask();
    }

    static base::Task<VoidResult> EnqueueVoid(std::shared_ptr<Shared> shared, TWork work, AsyncPriority priority) {
        co_await Enqueue(std::move(shared), std::move(work), priority);
        co_return VoidResult{};
    }

    static void RemoveOnCancel(const std::shared_ptr<Shared>& shared,
                               const base::TaskCompletionSource<VoidResult>& source) {
        bool removed = false;
        {
            std::lock_guard lock(shared->mutex);
            for (auto& list : shared->work) {
                for (auto it = list.begin(); it != list.end(); ++it) {
                    // The callback holds a copy of the source, so the item is recognized by the
                    // task both copies share. Finding none means the item was already taken, and
                    // its taker completes it.
                    if (it->CompletionSource.GetTask() == source.GetTask()) {
                        list.erase(it);
                        --shared->waitCount;
                        shared->PublishWaitCount();
                        removed = true;
                        break;
                    }
                }
                if (removed) break;
            }
        }
        if (removed) source.TrySetException(std::make_exception_ptr(AsyncCancelException()));
    }

    // Only under the lock.
    static bool TryDequeueWork(Shared& shared, QueuedWork& out) {
        // If a Low item was queued before a High one and both still wait, list 0 yields the High
        // item first and the wait count drops from 2 to 1.
        for (auto& list : shared.work) {
            if (list.empty()) continue;
            out = std::move(list.front());
            list.pop_front();
            --shared.waitCount;
            shared.PublishWaitCount();
            return true;
        }
        return false;
    }

    static base::Task<> WorkerThread(std::shared_ptr<Shared> shared) {
        AsyncContext::Ptr loop = AsyncContext::Current();
        for (auto& worker : shared->workers) worker->Initialize();
        std::exception_ptr failure;
        try {
            while (!loop->IsCancelled()) {
                // The item is chosen only once both permits are held, so urgent work arriving
                // while all workers are busy still overtakes older work of lower priority.
                co_await shared->workSemaphore.WaitAsync(loop->CancellationToken());
                co_await shared->workerSemaphore.WaitAsync(loop->CancellationToken());
                // Default-constructed and filled later, which requires TWork to be
                // default-constructible.
                QueuedWork item;
                bool found = false;
                bool cancelled = false;
                TWorker* worker = nullptr;
                {
                    std::lock_guard lock(shared->mutex);
                    found = TryDequeueWork(*shared, item);
                    if (found) {
                        // The cancellation may be flagged while its callback has yet to get the
                        // lock. The item is already out of the list, so the callback will find
                        // nothing and the loop must fail it.
                        if (item.Context->IsCancelled()) {
                            cancelled = true;
                        } else {
                            // A held worker permit guarantees an entry here. Taking from the front
                            // and returning to the back picks the worker that has been idle
                            // longest.
                            worker = shared->available.front();
                            shared->available.pop_front();
                            ++shared->runCount;
                            if (shared->profilerRunCount) shared->profilerRunCount->Increment();
                        }
                    }
                }
                // Removing a cancelled item leaves its work permit behind: three enqueues and one
                // removal give three permits for two items, so one pass comes up empty. The worker
                // permit must go back, or the pool would shrink by one.
                if (!found) {
                    shared->workerSemaphore.Release();
                    continue;
                }
                if (cancelled) {
                    item.CompletionSource.TrySetException(std::make_exception_ptr(AsyncCancelException()));
                    shared->workerSemaphore.Release();
                    continue;
                }
                // The thunk is a std::function and copies the item, so TWork must be copyable. The
                // loop does not wait for this run.
                auto context = AsyncContext::Create(
                    [shared, worker, item]() { return DoWork(shared, worker, item); });
                context->StartOnWorkerThread();
            }
        } catch (const base::OperationCanceledException&) {
        } catch (...) {
            failure = std::current_exception();
        }
        // The failure is held back until here so that workers are shut down after a cancellation
        // and after an error alike.
        for (auto& worker : shared->workers) worker->Shutdown();
        if (failure) std::rethrow_exception(failure);
    }

    static base::Task<> DoWork(std::shared_ptr<Shared> shared, TWorker* worker, QueuedWork item) {
        // Makes the enqueuer's context current in this flow, so the worker's code sees the
        // enqueuer's cancellation and not that of the context started by the loop.
        AsyncContext::SetCurrent(item.Context);
        std::exception_ptr failure;
        try {
            co_await worker->DoWork(item.Work);
            // Work that ended normally despite a cancellation is still reported as cancelled.
            if (AsyncContext::Current()->IsCancelled()) throw AsyncCancelException();
        } catch (const base::OperationCanceledException&) {
            failure = std::make_exception_ptr(AsyncCancelException());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(shared->mutex);
            // The worker must be listed before its permit is released below, otherwise the loop
            // could find the idle list empty.
            shared->available.push_back(worker);
            --shared->runCount;
        }
        if (shared->profilerRunCount) shared->profilerRunCount->Decrement();
        if (failure)
            item.CompletionSource.TrySetException(failure);
        else
            item.CompletionSource.TrySetResult(VoidResult{});
        shared->workerSemaphore.Release();
    }

    std::shared_ptr<Shared> _shared;
    int _maxConcurrency;
    AsyncContext::Ptr _workerThreadContext;
};

}  // namespace ql
