#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "core/async/IAsyncTaskExecutionState.h"

namespace ql {

// The cancellation of one chain of asynchronous tasks. It knows the link
// that runs now (the task whose job was started last) and an optional
// callback of a running nesting job; Cancel cancels that link and then calls
// the callback, once.
//
// Threading: the fields are guarded by a lock of the token's own, and
// nothing is called while it is held, so a task may hold its own lock while
// it takes this one, never the other way round. Cancel runs the task's
// cancellation and the callback on the cancelling thread.
//
// Lifetime: the active task is held weakly (the task holds its token, and a
// strong link back would keep every finished chain alive); a link that nobody
// holds any more cannot be ended by anyone and needs no cancelling.
class AsyncChainCancellationToken {
public:
    using OnCancelled = std::function<void()>;

    explicit AsyncChainCancellationToken(std::weak_ptr<IAsyncTaskExecutionState> activeTask = {});

    AsyncChainCancellationToken(const AsyncChainCancellationToken&) = delete;
    AsyncChainCancellationToken& operator=(const AsyncChainCancellationToken&) = delete;

    // Both replace their field without further checks, also after Cancel;
    // a task made active on a cancelled chain is not cancelled by that.
    void SetActiveTask(std::weak_ptr<IAsyncTaskExecutionState> activeTask);
    void SetOnCancelled(OnCancelled onCancelled);

    // Takes the active task and the callback out, marks the chain cancelled,
    // then (unlocked) cancels the task and calls the callback. Later calls
    // do nothing.
    void Cancel();

    bool IsCancelled() const;

private:
    mutable std::mutex _lock;
    std::weak_ptr<IAsyncTaskExecutionState> _activeTask;
    bool _cancelled = false;
    OnCancelled _onCancelled;
};

}  // namespace ql
