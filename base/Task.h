#pragma once

#include <chrono>
#include <coroutine>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/Exceptions.h"
#include "base/ExecutionContext.h"
#include "base/TaskFwd.h"
#include "base/TaskState.h"

namespace ql::base {

namespace detail {

bool IsCancellationException(const std::exception_ptr& error) noexcept;
void ReportFinalizationError(const std::exception_ptr& error) noexcept;

template <class A>
concept HasMemberCoAwait = requires(A&& a) { std::forward<A>(a).operator co_await(); };

template <class A>
decltype(auto) GetAwaiter(A&& awaitable) {
    if constexpr (HasMemberCoAwait<A>)
        return std::forward<A>(awaitable).operator co_await();
    else
        return std::forward<A>(awaitable);
}

// The part of every task coroutine's promise that carries its async-local
// values. The frame's copy is installed whenever the frame runs: at its
// start, and in await_resume of every awaiter (await_transform wraps them),
// which also covers resumption by symmetric transfer. At each suspension and
// at the end the slot that was current before is put back.
class PromiseBase {
public:
    PromiseBase() : _holder{CurrentHolder()->context} {}

    void Install() noexcept {
        ExecutionContextHolder* current = CurrentHolder();
        if (current != &_holder) {
            _saved = current;
            SetCurrentHolder(&_holder);
        }
    }

    void Restore() noexcept {
        if (CurrentHolder() == &_holder) SetCurrentHolder(_saved ? _saved : ThreadRootHolder());
        _saved = nullptr;
    }

    struct InitialAwaiter {
        PromiseBase* promise;
        bool await_ready() const noexcept { return true; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept { promise->Install(); }
    };

    // Tasks start eagerly: the body runs inside the call up to its first
    // suspension.
    InitialAwaiter initial_suspend() noexcept { return {this}; }

    template <class Awaiter>
    struct ContextAwaiter {
        Awaiter inner;
        PromiseBase* promise;

        bool await_ready() { return inner.await_ready(); }

        template <class P>
        auto await_suspend(std::coroutine_handle<P> handle) {
            // Put the caller's slot back before the inner awaiter publishes
            // the continuation: after that another thread may already run
            // and free this frame.
            promise->Restore();
            try {
                return inner.await_suspend(handle);
            } catch (...) {
                promise->Install();
                throw;
            }
        }

        decltype(auto) await_resume() {
            promise->Install();
            return inner.await_resume();
        }
    };

    template <class A>
    auto await_transform(A&& awaitable) {
        using Inner = std::remove_cvref_t<decltype(GetAwaiter(std::forward<A>(awaitable)))>;
        return ContextAwaiter<Inner>{Inner(GetAwaiter(std::forward<A>(awaitable))), this};
    }

private:
    ExecutionContextHolder _holder;
    ExecutionContextHolder* _saved = nullptr;
};

template <class T>
class TaskPromise;

// Completes the task after the frame is freed, so an awaiter resumed by the
// completion never sees a frame that is still alive.
struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const noexcept {
        auto& promise = handle.promise();
        auto state = std::move(promise._state);
        auto error = std::move(promise._error);
        auto value = promise.TakeValue();
        promise.Restore();
        handle.destroy();
        try {
            if (error) {
                if (IsCancellationException(error))
                    state->TrySetCanceled(std::move(error));
                else
                    state->TrySetException(std::move(error));
            } else {
                value.Complete(*state);
            }
        } catch (...) {
            ReportFinalizationError(std::current_exception());
        }
    }

    void await_resume() const noexcept {}
};

template <class T>
struct ValueSlot {
    std::optional<T> value;
    void Complete(TaskState<T>& state) { state.TrySetValue(std::move(*value)); }
};

template <>
struct ValueSlot<void> {
    void Complete(TaskStateBase& state) { state.TrySetSuccess(); }
};

template <class T>
class TaskPromiseCommon : public PromiseBase {
public:
    using State = std::conditional_t<std::is_void_v<T>, TaskStateBase, TaskState<T>>;

    TaskPromiseCommon() : _state(std::make_shared<TaskState<T>>()) {}

    Task<T> get_return_object();
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { _error = std::current_exception(); }

protected:
    friend struct FinalAwaiter;
    std::shared_ptr<TaskState<T>> _state;
    std::exception_ptr _error;
    ValueSlot<T> _slot;

    ValueSlot<T> TakeValue() { return std::move(_slot); }
};

template <class T>
class TaskPromise : public TaskPromiseCommon<T> {
public:
    template <class U>
    void return_value(U&& value) {
        this->_slot.value.emplace(std::forward<U>(value));
    }
};

template <>
class TaskPromise<void> : public TaskPromiseCommon<void> {
public:
    void return_void() noexcept {}
};

template <class T>
struct TaskAwaiter {
    std::shared_ptr<TaskStateBase> state;
    bool captureContext = true;

    bool await_ready() const {
        if (!state) throw InvalidOperationException("Cannot await a task that was never started.");
        return state->IsCompleted();
    }

    bool await_suspend(std::coroutine_handle<> handle) const {
        TaskStateBase::Continuation continuation{
            handle, captureContext ? SynchronizationContext::CurrentShared() : nullptr, {}};
        // Hold the state locally: once the continuation is published this
        // awaiter (inside the frame) may be freed by another thread.
        auto keep = state;
        return keep->TryAddContinuation(continuation);
    }

    T await_resume() const {
        state->ThrowIfFailed();
        if constexpr (!std::is_void_v<T>) return static_cast<const TaskState<T>&>(*state).Value();
    }
};

template <class T>
struct ConfiguredTaskAwaitable {
    TaskAwaiter<T> awaiter;
    TaskAwaiter<T> operator co_await() const { return awaiter; }
};

}  // namespace detail

// An eagerly started asynchronous operation and its shared result. Copies
// are handles to one result; any number of them may be awaited, each awaiter
// receiving a copy of the value. Dropping a task never stops the work. A
// coroutine returning Task<T> runs synchronously to its first suspension; an
// exception it throws is stored in the task, never thrown from the call; an
// operation-cancelled exception ends it cancelled. Awaiting continues on the
// awaiter's synchronisation context (see detail::ScheduleResume).
template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskStateBase> state) : _state(std::move(state)) {}

    template <class U>
        requires(std::is_void_v<T> && !std::is_void_v<U>)
    Task(const Task<U>& typed) : _state(typed.StatePtr()) {}

    bool IsValid() const noexcept { return static_cast<bool>(_state); }
    TaskStatus Status() const noexcept { return _state ? _state->Status() : TaskStatus::Pending; }
    bool IsCompleted() const noexcept { return _state && _state->IsCompleted(); }
    bool IsCompletedSuccessfully() const noexcept { return Status() == TaskStatus::RanToCompletion; }
    bool IsFaulted() const noexcept { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const noexcept { return Status() == TaskStatus::Canceled; }
    std::exception_ptr Exception() const { return _state ? _state->Exception() : nullptr; }

    // Blocks the calling thread until the task ends. Never call it on the
    // main thread for work that needs the main thread's drain.
    void Wait() const {
        RequireState();
        _state->WaitCompleted();
    }
    bool Wait(std::chrono::milliseconds timeout) const {
        RequireState();
        return _state->WaitCompletedFor(timeout);
    }

    // Blocks like Wait, then returns the value or rethrows the failure.
    decltype(auto) Result() const {
        Wait();
        _state->ThrowIfFailed();
        if constexpr (!std::is_void_v<T>) return static_cast<const detail::TaskState<T>&>(*_state).Value();
    }

    detail::TaskAwaiter<T> operator co_await() const { return {_state, true}; }

    // With false, the continuation does not come back to the awaiter's
    // context.
    detail::ConfiguredTaskAwaitable<T> ConfigureAwait(bool continueOnCapturedContext) const {
        return {{_state, continueOnCapturedContext}};
    }

    // Runs the callback on the completing thread, or at once when ended.
    void OnCompleted(MoveOnlyFunction<void()> callback) const {
        RequireState();
        _state->OnCompleted(std::move(callback));
    }

    const std::shared_ptr<detail::TaskStateBase>& StatePtr() const noexcept { return _state; }

    friend bool operator==(const Task& a, const Task& b) noexcept { return a._state == b._state; }

    template <class U = T>
        requires(!std::is_void_v<U>)
    static Task FromResult(U value) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetValue(T(std::move(value)));
        return Task(state);
    }

    static Task CompletedTask()
        requires std::is_void_v<T>
    {
        auto state = std::make_shared<detail::TaskState<void>>();
        state->TrySetSuccess();
        return Task(state);
    }

    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetException(std::move(error));
        return Task(state);
    }

    static Task FromCanceled(std::exception_ptr error = nullptr) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetCanceled(std::move(error));
        return Task(state);
    }

private:
    void RequireState() const {
        if (!_state) throw InvalidOperationException("The task was never started.");
    }

    std::shared_ptr<detail::TaskStateBase> _state;
};

template <class T>
Task<T> detail::TaskPromiseCommon<T>::get_return_object() {
    return Task<T>(_state);
}

// The producer side of a task. Copies share one task; when the last copy is
// destroyed without the task having ended, the task ends cancelled, so no
// awaiter waits forever on a source nobody can complete.
template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : _core(std::make_shared<Core>()) {}

    base::Task<T> GetTask() const { return base::Task<T>(_core->state); }

    template <class U = T>
        requires(!std::is_void_v<U>)
    bool TrySetResult(U value) const {
        return _core->state->TrySetValue(T(std::move(value)));
    }
    bool TrySetResult() const
        requires std::is_void_v<T>
    {
        return _core->state->TrySetSuccess();
    }
    template <class U = T>
        requires(!std::is_void_v<U>)
    void SetResult(U value) const {
        if (!TrySetResult(std::move(value))) ThrowAlreadyCompleted();
    }
    void SetResult() const
        requires std::is_void_v<T>
    {
        if (!TrySetResult()) ThrowAlreadyCompleted();
    }

    bool TrySetException(std::exception_ptr error) const { return _core->state->TrySetException(std::move(error)); }
    void SetException(std::exception_ptr error) const {
        if (!TrySetException(std::move(error))) ThrowAlreadyCompleted();
    }
    bool TrySetCanceled(std::exception_ptr error = nullptr) const {
        return _core->state->TrySetCanceled(std::move(error));
    }
    void SetCanceled() const {
        if (!TrySetCanceled()) ThrowAlreadyCompleted();
    }

    bool IsCompleted() const noexcept { return _core->state->IsCompleted(); }

private:
    [[noreturn]] static void ThrowAlreadyCompleted() {
        throw InvalidOperationException(
            "An attempt was made to transition a task to a final state when it had already completed.");
    }

    struct Core {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        ~Core() {
            try {
                state->TrySetCanceled();
            } catch (...) {
                detail::ReportFinalizationError(std::current_exception());
            }
        }
    };
    std::shared_ptr<Core> _core;
};

}  // namespace ql::base
