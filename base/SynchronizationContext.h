#pragma once

#include <memory>

#include "base/MoveOnlyFunction.h"

namespace ql::base {

// Where posted work runs. Each thread has a current context (none on pool
// threads); awaits capture it and resume there. Contexts are shared objects so
// a captured context outlives a thread that forgets it.
class SynchronizationContext : public std::enable_shared_from_this<SynchronizationContext> {
public:
    // Posted work is handed over once; captures of up to 64 bytes are
    // stored without an allocation.
    using Callback = MoveOnlyFunction<void()>;

    virtual ~SynchronizationContext();

    // Queues the callback to run on this context; never runs it inline.
    virtual void Post(Callback callback) = 0;

    // Runs the callback on this context and waits for it. The default posts
    // and blocks; never call it on a thread that must drain this context.
    virtual void Send(Callback callback);

    // The calling thread's current context, or null. Read through this
    // out-of-line accessor only: a reference to the thread-local must never
    // be held across a suspension that may resume on another thread.
    static SynchronizationContext* Current() noexcept;
    static std::shared_ptr<SynchronizationContext> CurrentShared() noexcept;
    static void SetCurrent(std::shared_ptr<SynchronizationContext> context) noexcept;
};

// Makes a context current on this thread for a scope, restoring the previous one.
class SynchronizationContextScope {
public:
    explicit SynchronizationContextScope(std::shared_ptr<SynchronizationContext> context);
    ~SynchronizationContextScope();
    SynchronizationContextScope(const SynchronizationContextScope&) = delete;
    SynchronizationContextScope& operator=(const SynchronizationContextScope&) = delete;

private:
    std::shared_ptr<SynchronizationContext> _previous;
};

}  // namespace ql::base
