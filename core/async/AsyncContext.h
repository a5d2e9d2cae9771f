#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/CancellationTokenSource.h"
#include "base/TaskFwd.h"
#include "core/async/AsyncPriority.h"
#include "core/async/SwitchToMainThreadAwaiter.h"
#include "core/async/SwitchToWorkerThreadAwaiter.h"

namespace ql {

class Async;

// One cancellable logical task of the client: a function returning a task,
// run on the main thread or on a pool thread, with the cancellation that
// belongs to it. Contexts are made only by Async::Run and Async::RunInThread
// and are shared objects: whoever keeps one holds a shared_ptr.
//
// Cancellation is cooperative: Cancel signals the context's token; the code
// notices at its next Delay, Yield, Wait or ThrowIfCancelled, which throw
// AsyncCancelException, and the run swallows that. Any other exception that
// escapes the function is offered to UncaughtExceptions on the main thread
// and logged when nobody takes it; it never reaches code awaiting the context.
//
// Threading: Cancel may be called on any thread; the rest belongs to the
// context's own flow. The cancellation source and the run's task are guarded
// by a small mutex because Cancel and the release may race.
class AsyncContext : public std::enable_shared_from_this<AsyncContext> {
public:
    using Ptr = std::shared_ptr<AsyncContext>;

    AsyncContext(const AsyncContext&) = delete;
    AsyncContext& operator=(const AsyncContext&) = delete;
    ~AsyncContext();

    // The context whose run is executing in the calling flow, or null.
    static Ptr Current();

    int Id() const noexcept { return _id; }
    bool IsCancelled() const;
    bool IsCompleted() const;
    bool IsRunningOnMainThread() const;
    bool IsRunningOnWorkerThread() const { return !IsRunningOnMainThread(); }
    base::CancellationToken CancellationToken() const;

    void Cancel();
    // Cancels the context the field holds, if any, and clears the field.
    static void Cancel(Ptr& context);
    // Cancels, then, when called from another flow, waits for this context's
    // run to end (under the caller's own cancellation).
    base::Task<> CancelAsync();

    void ThrowIfCancelled() const;

    base::Task<> Delay(int milliseconds);
    base::Task<> Yield();
    base::Task<> WaitForRenderFrames(int frames = 1);
    base::Task<> Wait(base::Task<> task);
    base::Task<> Wait(const std::vector<base::Task<>>& tasks);
    // Waits from the current context until the other context's run ends.
    static base::Task<> Wait(Ptr context);

    SwitchToMainThreadAwaiter SwitchToMainThread() const { return {}; }
    SwitchToWorkerThreadAwaiter SwitchToWorkerThread() const { return {}; }

    // Blocks the calling thread until the run ends; throws
    // OperationCanceledException when the context's token is cancelled first.
    void Join();

    // Awaiting a context waits for its run to end.
    base::detail::TaskAwaiter<void> operator co_await() const;

    static base::Task<> RunQueuedAsync(std::function<base::Task<>()> action,
                                       AsyncPriority priority = AsyncPriority::Default);

    // The task of the run; invalid before the start and after the release.
    base::Task<> RunTask() const;

private:
    friend class Async;
    template <class, class>
    friend class AsyncQueue;

    using Thunk = std::function<base::Task<>()>;

    explicit AsyncContext(Thunk thunk);

    static Ptr Create(Thunk thunk);
    void StartOnMainThread();
    void StartOnWorkerThread();
    static base::Task<> RunAsync(Ptr self, bool onMainThread);
    void Release();

    // Makes the context current for the calling flow (the running frame).
    static void SetCurrent(Ptr context);

    const int _id;
    mutable std::mutex _mutex;
    std::optional<base::CancellationTokenSource> _source;
    std::atomic<bool> _cancelled{false};
    bool _disposed = false;
    Thunk _thunk;
    // The run's task, kept as its shared state so that this header needs
    // only the task's name.
    std::shared_ptr<base::detail::TaskStateBase> _task;
};

}  // namespace ql
