/*
 * Runs actions on the main thread, or on pool threads with a cap on how many run at once, and
 * keeps the process-wide set of dispatchers. A worker's Enqueue puts an action in a locked queue
 * and releases a permit; its DispatchLoop waits for a permit, then for a free slot, and hands the
 * action to the thread pool. Load builds the set and Unload takes it away, so the getters give
 * null outside that span. Load belongs on the main thread, because the dispatchers take their
 * constructing thread as the main one.
 */
#include <mutex>

#include "base/AsyncSemaphore.h"
#include "base/Task.h"
#include "base/ThreadPool.h"
#include "base/detail/RingQueue.h"
#include "core/async/Async.h"
#include "core/async/AsyncTaskManager.h"
#include "core/async/ImmediateTaskDispatcher.h"
#include "core/async/MainTaskDispatcher.h"
#include "core/async/WorkerThreadTaskDispatcher.h"

namespace ql {

MainTaskDispatcher::MainTaskDispatcher()
    : _mainThreadId(std::this_thread::get_id()), _context(base::SynchronizationContext::CurrentShared()) {}

void MainTaskDispatcher::Dispatch(Action action) {
    if (std::this_thread::get_id() == _mainThreadId)
        action();
    else
        Enqueue(std::move(action));
}

void MainTaskDispatcher::Enqueue(Action action) {
    if (_context) _context->Post(std::move(action));
}

// Owned jointly by the dispatcher, its loop and each pool item, so a running action can still give
// back its slot after the dispatcher is destroyed.
struct WorkerThreadTaskDispatcher::Shared {
    explicit Shared(int maxConcurrency) : concurrency(maxConcurrency) {}

    std::mutex mutex;
    base::detail::RingQueue<Action> queue;
    bool disposed = false;
    base::AsyncSemaphore hasWork{0};
    base::AsyncSemaphore concurrency;

    bool TryDequeue(Action& action) {
        std::lock_guard lock(mutex);
        if (queue.empty()) return false;
        action = queue.pop();
        return true;
    }

    // Drops what is queued and refuses what comes later. The actions are
    // destroyed after the lock is left: what they hold may enqueue again.
    void Close() {
        // Declared before the lock guard because locals are destroyed in reverse order; with the
        // two lines swapped the actions would die under the mutex, and one that enqueues again
        // would deadlock.
        base::detail::RingQueue<Action> dropped;
        std::lock_guard lock(mutex);
        disposed = true;
        dropped.swap(queue);
    }
};

namespace {

base::Task<> DispatchLoop(std::shared_ptr<WorkerThreadTaskDispatcher::Shared> shared, AsyncContext::Ptr context);

}  // namespace

WorkerThreadTaskDispatcher::WorkerThreadTaskDispatcher(int maxConcurrency)
    : _mainThreadId(std::this_thread::get_id()),
      _maxConcurrency(maxConcurrency),
      _shared(std::make_shared<Shared>(maxConcurrency)) {
    auto shared = _shared;
    _dispatchContext = Async::RunInThread([shared](AsyncContext::Ptr context) { return DispatchLoop(shared, context); });
}

WorkerThreadTaskDispatcher::~WorkerThreadTaskDispatcher() { Dispose(); }

// Any thread other than the constructing one runs the action inline, outside the concurrency cap
// and even after Dispose.
void WorkerThreadTaskDispatcher::Dispatch(Action action) {
    if (std::this_thread::get_id() == _mainThreadId)
        Enqueue(std::move(action));
    else
        action();
}

void WorkerThreadTaskDispatcher::Enqueue(Action action) {
    {
        std::lock_guard lock(_shared->mutex);
        // No loop will ever take it: the action is dropped (with the
        // parameter, once the lock is left) instead of kept.
        if (_shared->disposed)
            return;
        _shared->queue.push(std::move(action));
    }
    _shared->hasWork.Release();
}

// Unload calls this and the destructor calls it again; the second Close finds an empty queue.
// Actions already handed to the pool are not recalled.
void WorkerThreadTaskDispatcher::Dispose() {
    AsyncContext::Cancel(_dispatchContext);
    // The loop closes the queue as it ends; closing here too drops what was
    // queued even when the loop never started.
    _shared->Close();
}

namespace {

base::Task<> DispatchLoop(std::shared_ptr<WorkerThreadTaskDispatcher::Shared> shared, AsyncContext::Ptr context) {
    try {
        while (!context->IsCancelled()) {
            co_await shared->hasWork.WaitAsync(context->CancellationToken());
            // Taken second, so an idle loop holds no slot. With a cap of 3 and three actions
            // running, the loop waits here and a fourth action stays queued until one ends.
            co_await shared->concurrency.WaitAsync(context->CancellationToken());
            IAsyncTaskDispatcher::Action action;
            if (shared->TryDequeue(action)) {
                base::ThreadPool::QueueUserWorkItem([shared, action = std::move(action)]() mutable {
                    struct ReleaseSlot {
                        base::AsyncSemaphore& semaphore;
                        // Gives the slot back also when the action leaves by an exception; a lost
                        // slot would lower the cap for good.
                        ~ReleaseSlot() { semaphore.Release(); }
                    } slot{shared->concurrency};
                    action();
                });
            } else {
                // A permit can outlast its action, since Close empties the queue but not the
                // semaphore. No pool item will release this slot, so the loop does.
                shared->concurrency.Release();
            }
        }
    } catch (const base::OperationCanceledException&) {
    }
    shared->Close();
}

}  // namespace

namespace {

struct ManagerState {
    std::mutex mutex;
    bool isLoaded = false;
    bool highConcurrency = false;
    std::shared_ptr<IAsyncTaskDispatcher> main;
    std::shared_ptr<IAsyncTaskDispatcher> immediate;
    std::shared_ptr<WorkerThreadTaskDispatcher> worker;
    std::shared_ptr<WorkerThreadTaskDispatcher> highConcurrencyWorker;
};

// Allocated once and never deleted, so calls made during static destruction still find a live
// mutex.
ManagerState& Manager() {
    static ManagerState* state = new ManagerState();
    return *state;
}

}  // namespace

// Gives 1 for 1, 3 for 4, 3 for 5 and 6 for 8. The result is never below 1, since with a cap of 0
// the loop would never get a slot.
int AsyncTaskManager::WorkerConcurrency(int n) {
    if (n <= 1) return 1;
    if (n <= 4) return n - 1;
    return n - 2;
}

void AsyncTaskManager::Load() {
    auto& m = Manager();
    {
        std::lock_guard lock(m.mutex);
        if (m.isLoaded) return;
    }
    const int concurrency = WorkerConcurrency(base::ThreadPool::ProcessorCount());
    auto main = std::make_shared<MainTaskDispatcher>();
    auto immediate = std::make_shared<ImmediateTaskDispatcher>();
    auto worker = std::make_shared<WorkerThreadTaskDispatcher>(concurrency);
    auto high = std::make_shared<WorkerThreadTaskDispatcher>(3 * concurrency);
    std::lock_guard lock(m.mutex);
    m.main = std::move(main);
    m.immediate = std::move(immediate);
    m.worker = std::move(worker);
    m.highConcurrencyWorker = std::move(high);
    m.highConcurrency = false;
    m.isLoaded = true;
}

void AsyncTaskManager::Unload() {
    auto& m = Manager();
    std::shared_ptr<WorkerThreadTaskDispatcher> worker, high;
    {
        std::lock_guard lock(m.mutex);
        if (!m.isLoaded) return;
        m.main.reset();
        m.immediate.reset();
        worker = std::move(m.worker);
        high = std::move(m.highConcurrencyWorker);
        m.worker.reset();
        m.highConcurrencyWorker.reset();
        m.isLoaded = false;
    }
    // Disposed after the mutex is left: dropping queued actions runs their destructors, and one
    // that called a getter here would deadlock on the non-recursive mutex.
    if (worker) worker->Dispose();
    if (high) high->Dispose();
}

bool AsyncTaskManager::IsLoaded() {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    return m.isLoaded;
}

std::shared_ptr<IAsyncTaskDispatcher> AsyncTaskManager::MainDispatcher() {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    return m.main;
}

std::shared_ptr<IAsyncTaskDispatcher> AsyncTaskManager::ImmediateDispatcher() {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    return m.immediate;
}

std::shared_ptr<IAsyncTaskDispatcher> AsyncTaskManager::WorkerThreadDispatcher() {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    return m.highConcurrency ? std::shared_ptr<IAsyncTaskDispatcher>(m.highConcurrencyWorker)
                             : std::shared_ptr<IAsyncTaskDispatcher>(m.worker);
}

// A Load that builds the dispatchers resets the flag, so a toggle made before it is lost.
void AsyncTaskManager::ToggleHighConcurrency(bool highConcurrency) {
    auto& m = Manager();
    std::lock_guard lock(m.mutex);
    m.highConcurrency = highConcurrency;
}

}  // namespace ql
