#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/TaskFwd.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncChainCancellationToken.h"
#include "core/async/AsyncContext.h"
#include "core/async/AsyncTaskCancelledException.h"
#include "core/async/AsyncTaskManager.h"
#include "core/async/AsyncTaskObservationToken.h"
#include "core/async/IAsyncTaskDispatcher.h"
#include "core/async/IAsyncTaskExecutionState.h"
#include "core/async/VoidResult.h"

namespace ql {

template <class T>
class AsyncTask;

namespace detail {

void LogMissingTaskDispatcher();
void LogMissingObserverDispatcher();
[[noreturn]] void ThrowSecondContinuation();
std::exception_ptr NoTaskFromFactory();

template <class T>
concept DisposableValue = requires(T& value) {
    value.Dispose();
};
template <class T>
concept DisposablePointee = requires(T& value) {
    value->Dispose();
    static_cast<bool>(value);
};

// Disposes a value that nobody will use: the value itself when it has
// Dispose, or what it points to.
template <class T>
void DisposeValue(T& value) {
    if constexpr (DisposablePointee<T>) {
        if (value)
            value->Dispose();
    } else if constexpr (DisposableValue<T>) {
        value.Dispose();
    }
}

template <class R>
struct AsyncTaskPtrTraits : std::false_type {};
template <class U>
struct AsyncTaskPtrTraits<std::shared_ptr<AsyncTask<U>>> : std::true_type {
    using Value = U;
};

}  // namespace detail

// The result of an asynchronous operation: it ends once, with a value, with
// an exception or cancelled, and passes that on to observers (Observe) and to
// one continuation (the Then/Tap/Recover family), each on the dispatcher the
// caller chose. T must be default-constructible and copyable; VoidResult
// stands for no value.
//
// Ownership: tasks are shared objects (Ptr). A task keeps its observers and
// its continuation only until it has told them; a continuation keeps its
// result task, never the task it is attached to, so a chain that never ends
// is freed with its last outside holder.
//
// Chains: every continuation makes a result task on the source's chain
// token; CancelChain on any link cancels the link that runs at that moment.
// While a task's job is in progress its observers and its continuation are
// not told, even after a cancellation; they are told when the job reports,
// and a value it reports late is disposed of.
//
// Threading: any thread may end a task, observe it, continue it or cancel
// its chain. The task's lock guards its state only: observers and the
// continuation are taken out under it and dispatched after it is released,
// so no caller's code runs under a task's lock. Each observer is told
// exactly once, in the order of attachment, and the continuation after
// them; observers attached while another thread is telling are told by that
// thread, after the ones it holds. With the immediate dispatcher the whole
// chain still runs to its end inside the call that ended its first task (or
// that attached the continuation to an ended task).
template <class T>
class AsyncTask final : public IAsyncTaskExecutionState, public std::enable_shared_from_this<AsyncTask<T>> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Ptr = std::shared_ptr<AsyncTask>;
    using TokenPtr = std::shared_ptr<AsyncChainCancellationToken>;
    using DispatcherPtr = std::shared_ptr<IAsyncTaskDispatcher>;
    using ValueType = T;

    // Called with the value and no exception, or with the default value and
    // the exception.
    using ResultCallback = std::function<void(const T&, std::exception_ptr)>;
    using Resolve = std::function<void(T)>;
    using Reject = std::function<void(std::exception_ptr)>;
    // The job of a task: reports through one of the two callbacks, at once
    // or later, from any thread.
    using RunTask = std::function<void(const std::shared_ptr<IAsyncTaskExecutionState>&, Resolve, Reject)>;
    // Starts a parameterless function returning a task in a new context and
    // returns that context.
    using SystemTaskRunner = std::function<AsyncContext::Ptr(std::function<base::Task<>()>)>;

    struct AsyncTaskObserver {
        ResultCallback Result;
        DispatcherPtr Queue;
        std::shared_ptr<AsyncTaskObservationToken> Token;
    };

    AsyncTask(Passkey, TokenPtr token) : _token(std::move(token)) {}
    AsyncTask(const AsyncTask&) = delete;
    AsyncTask& operator=(const AsyncTask&) = delete;

    // --- Construction -----------------------------------------------------

    // A task without a job, which its owner ends with SetResult,
    // SetException or Cancel. Without a token it starts a chain of its own.
    static Ptr Pending(TokenPtr token = nullptr) { return Make(std::move(token)); }

    // A task whose job runs through the dispatcher (at once with the
    // immediate one, before this returns). Without a dispatcher a warning is
    // logged and the task stays pending.
    static Ptr WithJob(RunTask job, DispatcherPtr dispatcher, TokenPtr token = nullptr) {
        auto task = Make(std::move(token));
        if (!job)
            return task;
        if (!dispatcher) {
            detail::LogMissingTaskDispatcher();
            return task;
        }
        dispatcher->Dispatch([task, job = std::move(job)] { task->Start(job); });
        return task;
    }

    // Already succeeded with the default value, or with the value, when the
    // call returns.
    static Ptr Completed() {
        static const RunTask job = [](const std::shared_ptr<IAsyncTaskExecutionState>&, Resolve resolve,
                                      Reject) { resolve(T{}); };
        return WithJob(job, AsyncTaskManager::ImmediateDispatcher());
    }
    static Ptr Completed(T value) {
        return WithJob(
            [value = std::move(value)](const std::shared_ptr<IAsyncTaskExecutionState>&, Resolve resolve,
                                       Reject) mutable { resolve(std::move(value)); },
            AsyncTaskManager::ImmediateDispatcher());
    }
    // Failed with the exception; cancelled for an AsyncTaskCancelledException;
    // succeeded with the default value for an empty one.
    static Ptr Failed(std::exception_ptr error) {
        return WithJob([error](const std::shared_ptr<IAsyncTaskExecutionState>&, Resolve,
                               Reject reject) { reject(error); },
                       AsyncTaskManager::ImmediateDispatcher());
    }

    // --- Creation from functions, factories, contexts, routines ---------

    // A function returning a T, or a factory returning an AsyncTask<T> whose
    // outcome the new task adopts; run on the immediate, main-thread or
    // worker-thread dispatcher. An exception the function throws fails the
    // task.
    template <class F>
    static Ptr Create(F function) {
        return CreateOn(std::move(function), AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    static Ptr CreateOnMainThread(F function) {
        return CreateOn(std::move(function), AsyncTaskManager::MainDispatcher());
    }
    template <class F>
    static Ptr CreateOnWorkerThread(F function) {
        return CreateOn(std::move(function), AsyncTaskManager::WorkerThreadDispatcher());
    }

    // The members that run system tasks (the next two, CreateFrameDelay and
    // CreateDelay) are defined in AsyncTaskSystemTaskExtensions.h, which
    // their callers include.
    //
    // Runs a function returning base::Task<T> in the context that the runner
    // starts. AsyncCancelException from it cancels the task; any other
    // exception fails it. A cancellation of the chain is reported once the
    // function has finished; the context is then cancelled.
    template <class F>
    static Ptr CreateFromSystemTask(F function, SystemTaskRunner runner);
    // The same in a new context on the main thread (loads the task layer).
    template <class F>
    static Ptr CreateFromSystemTaskOnMain(F function);

    // Starts, on the main thread, the routine that the function returns when
    // given the completion and rejection callbacks; the routine must call
    // one of them.
    template <class F>
    static Ptr CreateFromCoroutine(F function) {
        return WithJob(
            [function = std::move(function)](const std::shared_ptr<IAsyncTaskExecutionState>&,
                                             Resolve resolve, Reject reject) mutable {
                Async::StartCoroutine(function(std::move(resolve), std::move(reject)));
            },
            AsyncTaskManager::MainDispatcher());
    }

    // Ends after `frames` turns of the main thread (none for 0 or less),
    // always after at least one drain: the context never starts inside the
    // call.
    static std::shared_ptr<AsyncTask<VoidResult>> CreateFrameDelay(int frames);
    static std::shared_ptr<AsyncTask<VoidResult>> CreateDelay(int milliseconds);

    // The join of many tasks: ends, once every task has ended, with the
    // tasks themselves, each in its own state; never fails because of them.
    // Cancelling its chain cancels it and every member's chain, and disposes
    // of the values of members that had succeeded on disposeDispatcher.
    static std::shared_ptr<AsyncTask<std::vector<Ptr>>> WaitAllInternal(std::vector<Ptr> tasks,
                                                                        DispatcherPtr dispatcher,
                                                                        DispatcherPtr disposeDispatcher);
    static void CancelTasks(const DispatcherPtr& disposeDispatcher, const std::vector<Ptr>& tasks);

    // --- State ------------------------------------------------------------

    bool IsCompleted() const override { return _isCompleted.load(std::memory_order_acquire); }
    bool IsCancelled() const override { return _isCancelled.load(std::memory_order_acquire); }
    bool IsSuccess() const { return IsCompleted() && !IsCancelled() && !_error; }
    bool IsFaulted() const { return IsCompleted() && !IsCancelled() && _error; }
    // Read them once the task has ended; they do not change afterwards
    // (except for DisposeResult).
    const T& Result() const { return _result; }
    std::exception_ptr Error() const { return IsCompleted() ? _error : nullptr; }
    const TokenPtr& CancellationToken() const override { return _token; }

    // --- Ending -----------------------------------------------------------

    // Each returns false and changes nothing once the task has ended.
    bool SetResult(T value) {
        if (!StoreResult(value))
            return false;
        Notify();
        return true;
    }
    // An AsyncTaskCancelledException cancels the task instead, and returns
    // true whatever the cancellation returned.
    bool SetException(std::exception_ptr error) {
        if (IsAsyncTaskCancelledException(error)) {
            Cancel();
            return true;
        }
        {
            std::lock_guard lock(_lock);
            if (IsEndedLocked())
                return false;
            _error = std::move(error);
            _isCompleted.store(true, std::memory_order_release);
        }
        Notify();
        return true;
    }
    bool Cancel() override {
        {
            std::lock_guard lock(_lock);
            if (IsEndedLocked())
                return false;
            _isCancelled.store(true, std::memory_order_release);
        }
        Notify();
        return true;
    }

    // Cancels the link of this task's chain that runs now; nothing when this
    // task has already ended.
    void CancelChain() {
        TokenPtr token;
        {
            std::lock_guard lock(_lock);
            if (IsEndedLocked())
                return;
            token = _token;
        }
        token->Cancel();
    }

    // Takes the value of a succeeded task out and disposes of it.
    void DisposeResult() {
        T value{};
        {
            std::lock_guard lock(_lock);
            if (!IsSuccess())
                return;
            value = std::move(_result);
            _result = T{};
        }
        detail::DisposeValue(value);
    }

    // --- Observing --------------------------------------------------------

    // Attaches an observer on the immediate dispatcher; a task that has
    // already ended tells it at once. Either callback may be empty.
    // Disposing the token detaches it. Exceptions from the callbacks are not
    // caught: they reach whoever ended the task or attached the observer.
    std::shared_ptr<AsyncTaskObservationToken> Observe(std::function<void(const T&)> success,
                                                       std::function<void(std::exception_ptr)> error) {
        std::weak_ptr<AsyncTask> weak = this->weak_from_this();
        auto token = std::make_shared<AsyncTaskObservationToken>([weak](AsyncTaskObservationToken& t) {
            if (auto self = weak.lock())
                self->RemoveObserver(t);
        });
        {
            std::lock_guard lock(_lock);
            _observers.push_back(AsyncTaskObserver{[success = std::move(success), error = std::move(error)](
                                                       const T& value, std::exception_ptr e) {
                                                       if (e) {
                                                           if (error)
                                                               error(std::move(e));
                                                       } else if (success) {
                                                           success(value);
                                                       }
                                                   },
                                                   AsyncTaskManager::ImmediateDispatcher(), token});
        }
        Notify();
        return token;
    }

    // Fills the single continuation slot; an ended task runs it at once.
    // Throws InvalidOperationException while the slot holds a continuation
    // that has not been told yet: replacing it would leave its result task
    // pending forever.
    void Chain(ResultCallback onResult, DispatcherPtr dispatcher) {
        {
            std::lock_guard lock(_lock);
            if (_chain)
                detail::ThrowSecondContinuation();
            _chain = AsyncTaskObserver{std::move(onResult), std::move(dispatcher), nullptr};
        }
        Notify();
    }

    // --- Continuations ----------------------------------------------------
    // Each fills this task's continuation slot and returns a result task on
    // this task's chain. The plain names run on the immediate dispatcher,
    // the *OnMain names on the main thread, the worker names off it; every
    // plain name also takes the dispatcher as its last argument.

    // After success: a function of the value returning an AsyncTask<U>.
    template <class F>
    auto ThenExecute(F function, DispatcherPtr dispatcher) {
        using R = std::invoke_result_t<F&, const T&>;
        static_assert(detail::AsyncTaskPtrTraits<R>::value, "ThenExecute takes a function returning a task");
        using U = typename detail::AsyncTaskPtrTraits<R>::Value;
        return TransformInternal<U>(
            [function = std::move(function)](const Ptr& source) mutable -> std::shared_ptr<AsyncTask<U>> {
                if (source->IsCancelled())
                    return AsyncTask<U>::Failed(NewAsyncTaskCancelledException());
                if (source->IsFaulted())
                    return AsyncTask<U>::Failed(source->Error());
                return function(source->Result());
            },
            std::move(dispatcher));
    }
    template <class F>
    auto ThenExecute(F function) {
        return ThenExecute(std::move(function), AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    auto ThenExecuteOnMain(F function) {
        return ThenExecute(std::move(function), AsyncTaskManager::MainDispatcher());
    }
    template <class F>
    auto ThenExecuteOnWorkerThread(F function) {
        return ThenExecute(std::move(function), AsyncTaskManager::WorkerThreadDispatcher());
    }

    // After success: a function of the value returning a U.
    template <class F>
    auto ThenReturn(F function, DispatcherPtr dispatcher) {
        using U = std::invoke_result_t<F&, const T&>;
        static_assert(!std::is_void_v<U>,
                      "ThenReturn takes a function returning a value; use Then for actions");
        return ThenExecute(
            [function = std::move(function), dispatcher](const T& value) mutable {
                return AsyncTask<U>::CreateFromFunctionInternal(
                    [function, value]() mutable { return function(value); }, dispatcher);
            },
            AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    auto ThenReturn(F function) {
        return ThenReturn(std::move(function), AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    auto ThenReturnOnMain(F function) {
        return ThenReturn(std::move(function), AsyncTaskManager::MainDispatcher());
    }
    template <class F>
    auto ThenReturnOnWorkerThread(F function) {
        return ThenReturn(std::move(function), AsyncTaskManager::WorkerThreadDispatcher());
    }

    // After success: an action taking the value.
    template <class F>
    std::shared_ptr<AsyncTask<VoidResult>> Then(F action, DispatcherPtr dispatcher) {
        return ThenReturn(
            [action = std::move(action)](const T& value) mutable {
                action(value);
                return VoidResult{};
            },
            std::move(dispatcher));
    }
    template <class F>
    std::shared_ptr<AsyncTask<VoidResult>> Then(F action) {
        return Then(std::move(action), AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    std::shared_ptr<AsyncTask<VoidResult>> ThenOnMain(F action) {
        return Then(std::move(action), AsyncTaskManager::MainDispatcher());
    }
    template <class F>
    std::shared_ptr<AsyncTask<VoidResult>> ThenOnWorker(F action) {
        return Then(std::move(action), AsyncTaskManager::WorkerThreadDispatcher());
    }

    // However the task ended: an action taking the task; the result task
    // ends as this one did.
    template <class F>
    Ptr Tap(F onStateChanged, DispatcherPtr dispatcher) {
        return TransformInternal<T>(
            [onStateChanged = std::move(onStateChanged)](const Ptr& source) mutable -> Ptr {
                onStateChanged(source);
                return Echo(source);
            },
            std::move(dispatcher));
    }
    template <class F>
    Ptr Tap(F onStateChanged) {
        return Tap(std::move(onStateChanged), AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    Ptr TapOnMain(F onStateChanged) {
        return Tap(std::move(onStateChanged), AsyncTaskManager::MainDispatcher());
    }
    template <class F>
    Ptr TapOnWorkerThread(F onStateChanged) {
        return Tap(std::move(onStateChanged), AsyncTaskManager::WorkerThreadDispatcher());
    }

    // After a failure (not a cancellation): a function of the exception
    // returning an AsyncTask<T>, or a T.
    template <class F>
    Ptr RecoverExecute(F recover, DispatcherPtr dispatcher) {
        return TransformInternal<T>(
            [recover = std::move(recover)](const Ptr& source) mutable -> Ptr {
                if (source->IsFaulted())
                    return recover(source->Error());
                return Echo(source);
            },
            std::move(dispatcher));
    }
    template <class F>
    Ptr RecoverExecute(F recover) {
        return RecoverExecute(std::move(recover), AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    Ptr RecoverReturn(F recover, DispatcherPtr dispatcher) {
        return RecoverExecute(
            [recover = std::move(recover), dispatcher](std::exception_ptr error) mutable {
                return CreateFromFunctionInternal([recover, error]() mutable -> T { return recover(error); },
                                                  dispatcher);
            },
            AsyncTaskManager::ImmediateDispatcher());
    }
    template <class F>
    Ptr RecoverReturn(F recover) {
        return RecoverReturn(std::move(recover), AsyncTaskManager::ImmediateDispatcher());
    }

private:
    template <class>
    friend class AsyncTask;

    // The inner task of a running nesting job, reached by the chain's
    // cancellation. A cancellation that arrives before the inner task exists
    // is remembered and passed on as soon as it does.
    struct InnerSlot {
        std::mutex mutex;
        std::weak_ptr<AsyncTask> inner;
        bool cancelled = false;

        void CancelChain() {
            Ptr task;
            {
                std::lock_guard lock(mutex);
                cancelled = true;
                task = inner.lock();
            }
            if (task)
                task->CancelChain();
        }
        void Set(const Ptr& task) {
            bool cancel;
            {
                std::lock_guard lock(mutex);
                inner = task;
                cancel = cancelled;
            }
            if (cancel)
                task->CancelChain();
        }
    };

    struct ContextSlot {
        std::mutex mutex;
        AsyncContext::Ptr context;
        bool finished = false;

        bool started = false;
        bool abandoned = false;

        void Store(AsyncContext::Ptr started) {
            std::lock_guard lock(mutex);
            if (!finished)
                context = std::move(started);
        }
        // The function's first step: false when the task was cancelled
        // before the function began, which then never runs.
        bool Begin() {
            std::lock_guard lock(mutex);
            if (abandoned)
                return false;
            started = true;
            return true;
        }
        // On a cancellation: true when the function has not begun and now
        // never will, so the canceller ends the task itself.
        bool Abandon() {
            std::lock_guard lock(mutex);
            if (started)
                return false;
            abandoned = true;
            return true;
        }
        void Forget() {
            AsyncContext::Ptr dropped;
            std::lock_guard lock(mutex);
            finished = true;
            dropped = std::move(context);
        }
        void Cancel() {
            AsyncContext::Ptr current;
            {
                std::lock_guard lock(mutex);
                current = context;
            }
            if (current)
                AsyncContext::Cancel(current);
        }
    };

    struct Join {
        std::mutex mutex;
        std::vector<Ptr> tasks;
        int remaining = 0;
        DispatcherPtr disposeDispatcher;
    };

    static Ptr Make(TokenPtr token) {
        const bool ownToken = !token;
        if (ownToken)
            token = std::make_shared<AsyncChainCancellationToken>();
        auto task = std::make_shared<AsyncTask>(Passkey{}, std::move(token));
        if (ownToken)
            task->_token->SetActiveTask(task);
        return task;
    }

    // Ended as `source` ended: cancelled, failed with its error, or
    // succeeded with its value.
    static Ptr Echo(const Ptr& source) {
        if (source->IsCancelled())
            return Failed(NewAsyncTaskCancelledException());
        if (source->IsFaulted())
            return Failed(source->Error());
        return Completed(source->Result());
    }

    template <class F>
    static Ptr CreateOn(F function, DispatcherPtr dispatcher) {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_convertible_v<R, Ptr>)
            return CreateInternal(std::move(function), std::move(dispatcher), nullptr);
        else
            return CreateFromFunctionInternal(std::move(function), std::move(dispatcher));
    }

    // A task (new chain) whose job calls the function and completes with its
    // value.
    template <class F>
    static Ptr CreateFromFunctionInternal(F function, DispatcherPtr dispatcher) {
        return WithJob(
            [function = std::move(function)](const std::shared_ptr<IAsyncTaskExecutionState>&,
                                             Resolve resolve, Reject) mutable { resolve(function()); },
            std::move(dispatcher));
    }

    // The nesting job: a task that ends as the task the factory returns
    // ends, and passes a cancellation of its chain on to that inner task.
    template <class Factory>
    static Ptr CreateInternal(Factory factory, DispatcherPtr dispatcher, TokenPtr token) {
        return WithJob(
            [factory = std::move(factory), dispatcher](const std::shared_ptr<IAsyncTaskExecutionState>& state,
                                                       Resolve resolve, Reject reject) mutable {
                auto chainToken = state->CancellationToken();
                auto slot = std::make_shared<InnerSlot>();
                chainToken->SetOnCancelled([slot] { slot->CancelChain(); });
                if (state->IsCancelled()) {
                    reject(NewAsyncTaskCancelledException());
                    return;
                }
                Ptr inner;
                try {
                    inner = factory();
                } catch (...) {
                    reject(std::current_exception());
                    return;
                }
                if (!inner) {
                    reject(detail::NoTaskFromFactory());
                    return;
                }
                std::weak_ptr<AsyncTask> weakInner = inner;
                inner->Chain(
                    [chainToken, state, weakInner, resolve, reject](const T& value,
                                                                    std::exception_ptr error) {
                        chainToken->SetOnCancelled(nullptr);
                        if (state->IsCancelled()) {
                            if (auto innerTask = weakInner.lock())
                                innerTask->DisposeResult();
                            reject(NewAsyncTaskCancelledException());
                        } else if (error) {
                            reject(std::move(error));
                        } else {
                            resolve(value);
                        }
                    },
                    dispatcher);
                slot->Set(inner);
            },
            dispatcher, std::move(token));
    }

    // The engine of the continuation family: once this task has ended (and
    // its job has stopped), runs taskTransform on the dispatcher and ends the
    // result task as the task it returns ends.
    template <class U, class Transform>
    std::shared_ptr<AsyncTask<U>> TransformInternal(Transform taskTransform, DispatcherPtr dispatcher) {
        auto token = _token;
        auto result = AsyncTask<U>::Pending(token);
        std::weak_ptr<AsyncTask> weakSelf = this->weak_from_this();
        Chain(
            [weakSelf, taskTransform = std::move(taskTransform), dispatcher, result, token](
                const T&, std::exception_ptr) mutable {
                // The notifying call holds the source while it tells us.
                Ptr source = weakSelf.lock();
                auto step = AsyncTask<U>::CreateInternal(
                    [source, taskTransform]() mutable { return taskTransform(source); }, dispatcher, token);
                step->Chain(
                    [result](const U& value, std::exception_ptr error) {
                        if (error)
                            result->SetException(std::move(error));
                        else
                            result->SetResult(value);
                    },
                    AsyncTaskManager::ImmediateDispatcher());
            },
            AsyncTaskManager::ImmediateDispatcher());
        return result;
    }

    void Start(const RunTask& job) {
        {
            std::lock_guard lock(_lock);
            if (IsEndedLocked())
                return;
            _token->SetActiveTask(this->weak_from_this());
            _jobInProgress = true;
        }
        Ptr self = this->shared_from_this();
        try {
            job(
                self, [self](T value) { self->OnJobFinished(std::move(value), nullptr); },
                [self](std::exception_ptr error) { self->OnJobFinished(T{}, std::move(error)); });
        } catch (...) {
            OnJobFinished(T{}, std::current_exception());
        }
    }

    void OnJobFinished(T value, std::exception_ptr error) {
        if (error)
            SetException(std::move(error));
        else if (!StoreResult(value))
            detail::DisposeValue(value);
        bool notify = false;
        {
            std::lock_guard lock(_lock);
            if (_jobInProgress) {
                _jobInProgress = false;
                notify = IsEndedLocked();
            }
        }
        if (notify)
            Notify();
    }

    // Moves the value in when the task is pending; leaves it with the caller
    // otherwise.
    bool StoreResult(T& value) {
        std::lock_guard lock(_lock);
        if (IsEndedLocked())
            return false;
        _result = std::move(value);
        _isCompleted.store(true, std::memory_order_release);
        return true;
    }

    bool IsEndedLocked() const { return IsCompleted() || IsCancelled(); }

    // Tells the observers, then the continuation, outside the lock. One
    // thread tells at a time; it keeps going while others attach.
    void Notify() {
        Ptr keep = this->shared_from_this();
        std::exception_ptr firstError;
        std::unique_lock lock(_lock);
        if (_notifying)
            return;
        while (IsEndedLocked() && !_jobInProgress && (!_observers.empty() || _chain)) {
            std::vector<AsyncTaskObserver> observers;
            observers.swap(_observers);
            std::optional<AsyncTaskObserver> chain = std::move(_chain);
            _chain.reset();
            _notifying = true;
            lock.unlock();
            for (auto& observer : observers)
                Tell(observer, firstError);
            if (chain)
                Tell(*chain, firstError);
            observers.clear();
            chain.reset();
            lock.lock();
            _notifying = false;
        }
        lock.unlock();
        if (firstError)
            std::rethrow_exception(firstError);
    }

    void Tell(AsyncTaskObserver& observer, std::exception_ptr& firstError) {
        try {
            NotifyObserverInternal(std::move(observer));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }

    void NotifyObserverInternal(AsyncTaskObserver observer) {
        if (!observer.Queue) {
            detail::LogMissingObserverDispatcher();
            return;
        }
        if (!observer.Result)
            return;
        observer.Queue->Dispatch([self = this->shared_from_this(), callback = std::move(observer.Result)] {
            if (self->IsCancelled()) {
                callback(T{}, NewAsyncTaskCancelledException());
            } else if (self->_error) {
                callback(T{}, self->_error);
            } else {
                callback(self->_result, nullptr);
            }
        });
    }

    void RemoveObserver(const AsyncTaskObservationToken& token) {
        std::vector<AsyncTaskObserver> removed;
        std::lock_guard lock(_lock);
        for (auto it = _observers.begin(); it != _observers.end();) {
            if (it->Token.get() == &token) {
                removed.push_back(std::move(*it));
                it = _observers.erase(it);
            } else {
                ++it;
            }
        }
    }

    template <class F>
    static base::Task<> RunSystemTask(F function, Resolve resolve, Reject reject,
                                      std::shared_ptr<ContextSlot> slot, TokenPtr chainToken);
    static base::Task<VoidResult> FrameDelayAsync(int frames);
    static base::Task<VoidResult> DelayAsync(int milliseconds);

    std::mutex _lock;
    const TokenPtr _token;
    std::atomic<bool> _isCompleted{false};
    T _result{};
    std::exception_ptr _error;
    std::atomic<bool> _isCancelled{false};
    std::vector<AsyncTaskObserver> _observers;
    std::optional<AsyncTaskObserver> _chain;
    bool _jobInProgress = false;
    bool _notifying = false;
};

template <class T>
std::shared_ptr<AsyncTask<std::vector<typename AsyncTask<T>::Ptr>>> AsyncTask<T>::WaitAllInternal(
    std::vector<Ptr> tasks, DispatcherPtr dispatcher, DispatcherPtr disposeDispatcher) {
    using Array = std::vector<Ptr>;
    using JoinTask = AsyncTask<Array>;
    if (tasks.empty())
        return JoinTask::Completed(Array{});
    auto join = std::make_shared<Join>();
    join->remaining = static_cast<int>(tasks.size());
    join->tasks = std::move(tasks);
    join->disposeDispatcher = std::move(disposeDispatcher);
    return JoinTask::WithJob(
        [join](const std::shared_ptr<IAsyncTaskExecutionState>& state, typename JoinTask::Resolve resolve,
               typename JoinTask::Reject reject) {
            std::weak_ptr<AsyncChainCancellationToken> weakToken = state->CancellationToken();
            // The join's lock guards only the count: ending the join and
            // cancelling its members run unlocked, so a member that ends on
            // another thread never waits on a cancellation in progress.
            state->CancellationToken()->SetOnCancelled([join, weakToken, reject] {
                if (auto token = weakToken.lock())
                    token->SetOnCancelled(nullptr);
                reject(NewAsyncTaskCancelledException());
                CancelTasks(join->disposeDispatcher, join->tasks);
            });
            std::weak_ptr<IAsyncTaskExecutionState> weakState = state;
            auto step = [join, weakToken, weakState, resolve, reject] {
                bool last;
                {
                    std::lock_guard lock(join->mutex);
                    last = --join->remaining <= 0;
                }
                if (!last)
                    return;
                if (auto token = weakToken.lock())
                    token->SetOnCancelled(nullptr);
                auto self = weakState.lock();
                if (self && self->IsCancelled()) {
                    reject(NewAsyncTaskCancelledException());
                    CancelTasks(join->disposeDispatcher, join->tasks);
                } else {
                    resolve(join->tasks);
                }
            };
            for (const auto& member : join->tasks)
                member->Observe([step](const T&) { step(); }, [step](std::exception_ptr) { step(); });
        },
        std::move(dispatcher));
}

template <class T>
void AsyncTask<T>::CancelTasks(const DispatcherPtr& disposeDispatcher, const std::vector<Ptr>& tasks) {
    for (const auto& task : tasks)
        task->CancelChain();
    if (disposeDispatcher)
        disposeDispatcher->Dispatch([tasks] {
            for (const auto& task : tasks)
                task->DisposeResult();
        });
}

}  // namespace ql
