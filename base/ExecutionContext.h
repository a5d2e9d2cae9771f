#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace ql::base {

// The values of async-locals for one logical flow. Immutable: a write makes a
// new context, so a flow's copy can be shared with the frames it starts
// without them seeing its later writes.
class ExecutionContext {
public:
    using Ptr = std::shared_ptr<const ExecutionContext>;

    std::shared_ptr<void> Get(const void* slot) const;
    Ptr With(const void* slot, std::shared_ptr<void> value) const;

private:
    std::vector<std::pair<const void*, std::shared_ptr<void>>> _values;
};

// The slot a running flow writes its async-locals into. Each coroutine frame
// owns one (copied from the thread's current one when the frame is created)
// and installs it while it runs; each thread has a root one for code outside
// every frame.
struct ExecutionContextHolder {
    ExecutionContext::Ptr context;
};

namespace detail {
// Out-of-line accessors: a thread-local is never read through a reference
// held across a suspension.
ExecutionContextHolder* CurrentHolder() noexcept;
ExecutionContextHolder* ThreadRootHolder() noexcept;
void SetCurrentHolder(ExecutionContextHolder* holder) noexcept;
}  // namespace detail

// A value that flows with the logical call chain: a write is seen by the
// writer's own continuations and by frames it starts afterwards, never by its
// caller or by other chains. Posted callbacks, pool items and cancellation
// callbacks run outside every frame and see the thread's root values.
template <class T>
class AsyncLocal {
public:
    AsyncLocal() = default;
    AsyncLocal(const AsyncLocal&) = delete;
    AsyncLocal& operator=(const AsyncLocal&) = delete;

    T Value() const {
        auto* holder = detail::CurrentHolder();
        if (!holder->context) return T{};
        auto stored = holder->context->Get(this);
        return stored ? *std::static_pointer_cast<T>(stored) : T{};
    }

    void SetValue(T value) {
        auto* holder = detail::CurrentHolder();
        auto stored = std::make_shared<T>(std::move(value));
        holder->context = holder->context ? holder->context->With(this, std::move(stored))
                                          : ExecutionContext().With(this, std::move(stored));
    }
};

// An async-local holding a shared object, stored without a wrapper.
template <class T>
class AsyncLocal<std::shared_ptr<T>> {
public:
    AsyncLocal() = default;
    AsyncLocal(const AsyncLocal&) = delete;
    AsyncLocal& operator=(const AsyncLocal&) = delete;

    std::shared_ptr<T> Value() const {
        auto* holder = detail::CurrentHolder();
        if (!holder->context) return nullptr;
        return std::static_pointer_cast<T>(holder->context->Get(this));
    }

    void SetValue(std::shared_ptr<T> value) {
        auto* holder = detail::CurrentHolder();
        std::shared_ptr<void> stored = std::move(value);
        holder->context = holder->context ? holder->context->With(this, std::move(stored))
                                          : ExecutionContext().With(this, std::move(stored));
    }
};

}  // namespace ql::base
