/*
 * Runs a context's function as a coroutine and carries its cancellation. A start method calls
 * RunAsync, which hops to the main scheduler or the pool, makes the context current, awaits the
 * function and ends in Release. Cancel signals the token source; the waits turn that signal into
 * AsyncCancelException, which RunAsync swallows, while other errors go to the main thread to be
 * handled or logged. The mutex guards the source, the task and the disposed flag, and is released
 * before the source is signalled or disposed.
 */
#include "core/async/AsyncContext.h"

#include <atomic>

#include "base/ExecutionContext.h"
#include "base/Tasks.h"
#include "base/ThreadPool.h"
#include "core/Log.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncQueue.h"
#include "core/async/AsyncStats.h"
#include "core/async/UncaughtExceptions.h"
#include "engine/Time.h"

namespace ql {

namespace {

std::atomic<int> g_nextId{0};
base::AsyncLocal<std::shared_ptr<AsyncContext>> g_current;

// Posts the resumption, so a run never begins inside the call that starts it.
// Holds a plain pointer (the caller keeps the context alive): g++ 12
// destroys a braced temporary in a co_await expression twice, so awaiters
// built in place must be trivially destructible.
struct PostTo {
    base::SynchronizationContext* context;  // null: the pool
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        if (context)
            context->Post([handle] { base::detail::Resume(handle); });
        else
            base::ThreadPool::QueueUserWorkItem([handle] { base::detail::Resume(handle); });
    }
    void await_resume() const noexcept {}
};

// Turns the platform's TaskCanceledException into AsyncCancelException; RunAsync would report the
// former as an uncaught error. The last check catches a cancellation that arrives just as the
// delay ends.
base::Task<> DelayImpl(AsyncContext::Ptr self, int milliseconds) {
    bool cancelled = false;
    try {
        co_await base::Delay(milliseconds, self->CancellationToken());
    } catch (const base::TaskCanceledException&) {
        cancelled = true;
    }
    if (cancelled) throw AsyncCancelException();
    self->ThrowIfCancelled();
}

base::Task<> YieldImpl(AsyncContext::Ptr self) {
    co_await base::Yield();
    self->ThrowIfCancelled();
}

// At frame 100 with 3 frames the end is 103. The yields go through the caller's current context,
// so cancelling that one ends the wait, whichever context the method was called on.
base::Task<> WaitForRenderFramesImpl(int frames) {
    const int end = engine::Time::RenderedFrameCount() + frames;
    while (engine::Time::RenderedFrameCount() < end) {
        auto current = AsyncContext::Current();
        if (!current) throw base::InvalidOperationException("WaitForRenderFrames needs a running asynchronous context.");
        co_await current->Yield();
    }
}

// Compares synchronisation contexts, not thread ids, and is false while none is recorded, where
// Async::IsMainThread is true.
bool OnMainContext() {
    auto main = Async::MainSynchronizationContext();
    return main && base::SynchronizationContext::Current() == main.get();
}

// Races the task against the context's cancellation. Cancelling abandons the wait but does not
// stop the task. The wait resumes on the captured context only if it began on the main one.
base::Task<> WaitTaskImpl(AsyncContext::Ptr self, base::Task<> task) {
    base::TaskCompletionSource<> cancelled;
    auto registration = self->CancellationToken().Register(
        [cancelled] { cancelled.TrySetException(std::make_exception_ptr(AsyncCancelException())); });
    bool platformCancel = false;
    try {
        // Built outside the co_await: g++ 12 cannot keep an initializer
        // list's array alive across a suspension.
        std::vector<base::Task<>> either{task, cancelled.GetTask()};
        co_await base::WhenAny(either).ConfigureAwait(OnMainContext());
        // Comes before the cancellation check, so a task that failed reports its own error even if
        // the context was cancelled as well.
        if (task.IsFaulted()) std::rethrow_exception(task.Exception());
        self->ThrowIfCancelled();
    } catch (const base::TaskCanceledException&) {
        platformCancel = true;
    }
    registration.Dispose();
    if (platformCancel) throw AsyncCancelException();
}

// The waiter is null when the caller runs outside a context. A context not started or already
// finished has nothing to wait for. With the flag set, waiting on a cancelled context that still
// runs cancels the waiter too, which then ends at its next check.
base::Task<> WaitContextImpl(AsyncContext::Ptr waiter, AsyncContext::Ptr context, bool cancelWaiterIfWindingDown) {
    if (!context) co_return;
    if (context == waiter) throw base::InvalidOperationException("Cannot wait on self");
    base::Task<> run = context->RunTask();
    if (!run.IsValid() || run.IsCompleted()) co_return;
    if (cancelWaiterIfWindingDown && context->IsCancelled()) {
        if (waiter) waiter->Cancel();
        co_return;
    }
    base::TaskCompletionSource<bool> interrupted;
    base::CancellationTokenRegistration registration;
    if (waiter) registration = waiter->CancellationToken().Register([interrupted] { interrupted.TrySetResult(false); });
    std::vector<base::Task<>> either{run, interrupted.GetTask()};
    co_await base::WhenAny(either);
    registration.Dispose();
    // Completes the helper task if the run finished first, and does nothing if cancellation
    // already did; its value is not read.
    interrupted.TrySetResult(true);
    if (waiter) waiter->ThrowIfCancelled();
}

}  // namespace

AsyncContext::AsyncContext(Thunk thunk) : _id(++g_nextId), _source(std::in_place), _thunk(std::move(thunk)) {
    AsyncStats::ContextCount.Increment();
}

AsyncContext::~AsyncContext() = default;

AsyncContext::Ptr AsyncContext::Create(Thunk thunk) { return Ptr(new AsyncContext(std::move(thunk))); }

AsyncContext::Ptr AsyncContext::Current() { return g_current.Value(); }

void AsyncContext::SetCurrent(Ptr context) { g_current.SetValue(std::move(context)); }

void AsyncContext::StartOnMainThread() {
    base::Task<> task = RunAsync(shared_from_this(), true);
    std::lock_guard lock(_mutex);
    if (!_disposed) _task = task.StatePtr();
}

void AsyncContext::StartOnWorkerThread() {
    base::Task<> task = RunAsync(shared_from_this(), false);
    std::lock_guard lock(_mutex);
    // A pool run can finish before this lock is taken. Release has then cleared the task, and
    // storing it again would undo that. The main-thread start has the same check.
    if (!_disposed) _task = task.StatePtr();
}

base::Task<> AsyncContext::RunAsync(Ptr self, bool onMainThread) {
    if (onMainThread) {
        auto scheduler = Async::MainThreadScheduler();
        if (!scheduler) throw base::InvalidOperationException("The task layer has no main thread scheduler.");
        // The scheduler pointer lives in the coroutine frame, so the plain pointer stays valid
        // while the run is suspended.
        co_await PostTo{scheduler.get()};
    } else {
        co_await PostTo{nullptr};
        if (self->IsCancelled()) {
            // Cancelled before the pool began it: the function never runs, but
            // the context is still released so its counters and source go.
            self->Release();
            co_return;
        }
    }
    // Must come before the function is called, because the thunk built by Async passes it
    // AsyncContext::Current().
    SetCurrent(self);
    try {
        self->ThrowIfCancelled();
        // Used in place, since a coroutine lambda reads its captures from the function object;
        // Release drops it after the run.
        Thunk& thunk = self->_thunk;
        co_await thunk();
        self->ThrowIfCancelled();
    } catch (const AsyncCancelException&) {
    } catch (...) {
        // The error ends here, so whoever awaits the context sees a normal end even when its
        // function failed.
        std::exception_ptr error = std::current_exception();
        Async::RunOnMainThread([error] {
            if (!UncaughtExceptions::HandleException(error)) Log::Exception(error);
        });
    }
    self->Release();
}

// Works once; later calls return at the disposed flag. The source and the function are moved into
// locals declared outside the locked block, so they are destroyed after unlocking. CancelCount
// goes down only if Cancel raised it.
void AsyncContext::Release() {
    std::optional<base::CancellationTokenSource> source;
    Thunk thunk;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) return;
        _disposed = true;
        if (_cancelled.load()) AsyncStats::CancelCount.Decrement();
        AsyncStats::ContextCount.Decrement();
        source = std::move(_source);
        _source.reset();
        _task.reset();
        // The function may hold this context: dropping it here breaks the cycle.
        thunk = std::move(_thunk);
    }
    if (source) source->Dispose();
}

// Follows the source while there is one; after Release the flag still tells whether the run was
// cancelled.
bool AsyncContext::IsCancelled() const {
    std::lock_guard lock(_mutex);
    return _source ? _source->IsCancellationRequested() : _cancelled.load();
}

// Also true before a start method has stored the task, and after Release has cleared it.
bool AsyncContext::IsCompleted() const {
    std::lock_guard lock(_mutex);
    return !_task || _task->IsCompleted();
}

bool AsyncContext::IsRunningOnMainThread() const { return OnMainContext(); }

base::CancellationToken AsyncContext::CancellationToken() const {
    std::lock_guard lock(_mutex);
    return _source ? _source->Token() : base::CancellationToken::None();
}

base::Task<> AsyncContext::RunTask() const {
    std::lock_guard lock(_mutex);
    return base::Task<>(_task);
}

// Does nothing before the start or after the end. The exchange lets one caller through, so the
// count rises once. The source is copied, not moved, so IsCancelled still sees it, and signalled
// unlocked because Release, which may run inside the signal, takes the same mutex.
void AsyncContext::Cancel() {
    std::optional<base::CancellationTokenSource> source;
    {
        std::lock_guard lock(_mutex);
        if (!_task || _task->IsCompleted() || !_source || _disposed) return;
        bool expected = false;
        if (!_cancelled.compare_exchange_strong(expected, true)) return;
        // Counted before signalling: the cancelled code may run to its
        // release inside the signal.
        AsyncStats::CancelCount.Increment();
        source = _source;
    }
    source->Cancel();
}

void AsyncContext::Cancel(Ptr& context) {
    if (!context) return;
    // The caller's variable is emptied first, so code that runs inside the cancellation already
    // finds it null.
    Ptr taken = std::move(context);
    context.reset();
    taken->Cancel();
}

base::Task<> AsyncContext::CancelAsync() {
    Cancel();
    Ptr current = Current();
    // A run that cancels itself cannot wait for its own end; WaitContextImpl would throw.
    if (current.get() == this) return base::Task<>::CompletedTask();
    // From another flow, wait for this run to end instead of cancelling the
    // caller, so the caller can go on with its next operation.
    return WaitContextImpl(current, shared_from_this(), false);
}

void AsyncContext::ThrowIfCancelled() const {
    if (IsCancelled()) throw AsyncCancelException();
}

base::Task<> AsyncContext::Delay(int milliseconds) { return DelayImpl(shared_from_this(), milliseconds); }

base::Task<> AsyncContext::Yield() { return YieldImpl(shared_from_this()); }

base::Task<> AsyncContext::WaitForRenderFrames(int frames) {
    if (frames <= 0) return base::Task<>::CompletedTask();
    return WaitForRenderFramesImpl(frames);
}

base::Task<> AsyncContext::Wait(base::Task<> task) { return WaitTaskImpl(shared_from_this(), std::move(task)); }

base::Task<> AsyncContext::Wait(const std::vector<base::Task<>>& tasks) { return Wait(base::WhenAll(tasks)); }

// The waiter is the caller's current context, not this one.
base::Task<> AsyncContext::Wait(Ptr context) { return WaitContextImpl(Current(), std::move(context), true); }

// Blocks the thread until the run ends or this context is cancelled; if cancellation comes first
// and the run is still going, it throws.
void AsyncContext::Join() {
    base::Task<> run = RunTask();
    if (!run.IsValid()) return;
    base::TaskCompletionSource<> cancelled;
    auto registration = CancellationToken().Register([cancelled] { cancelled.TrySetResult(); });
    base::WhenAny({run, cancelled.GetTask()}).Wait();
    if (!run.IsCompleted()) throw base::OperationCanceledException();
}

base::detail::TaskAwaiter<void> AsyncContext::operator co_await() const {
    base::Task<> run = RunTask();
    // A context not started or already released counts as finished, so awaiting it goes straight
    // on.
    if (!run.IsValid()) run = base::Task<>::CompletedTask();
    return run.operator co_await();
}

// With the layer unloaded, a thread without a synchronisation context compares null with null and
// goes on where it is; await_suspend throws only for a thread that has some other context.
bool SwitchToMainThreadAwaiter::await_ready() const noexcept {
    return base::SynchronizationContext::Current() == Async::MainSynchronizationContext().get();
}

void SwitchToMainThreadAwaiter::await_suspend(std::coroutine_handle<> handle) const {
    auto main = Async::MainSynchronizationContext();
    if (!main)
        throw base::InvalidOperationException(
            "Cannot switch to the main thread: the task layer is not loaded.");
    main->Post([handle] { base::detail::Resume(handle); });
}

bool SwitchToWorkerThreadAwaiter::await_ready() const noexcept {
    return base::SynchronizationContext::Current() != Async::MainSynchronizationContext().get();
}

void SwitchToWorkerThreadAwaiter::await_suspend(std::coroutine_handle<> handle) const {
    base::ThreadPool::QueueUserWorkItem([handle] { base::detail::Resume(handle); });
}

}  // namespace ql
