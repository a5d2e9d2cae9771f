#pragma once

#include <exception>
#include <type_traits>

#include "base/Task.h"
#include "engine/CustomYieldInstruction.h"

namespace ql {

// A routine's wait for a task. A handler started at construction awaits the
// task and records its outcome; the routine resumes in the first frame in
// which the task has ended, even before the handler has recorded it.
// IsSuccessful and Exception are final once the handler has ended. A failed
// or cancelled task is kept in Exception, never logged or rethrown.
// Main thread only.
template <class T = void>
class WaitForTask final : public engine::CustomYieldInstruction {
public:
    explicit WaitForTask(base::Task<T> task) : _task(std::move(task)) {
        _exceptionTask = Handle(_task, &_state);
    }
    WaitForTask(const WaitForTask&) = delete;
    WaitForTask& operator=(const WaitForTask&) = delete;

    bool KeepWaiting() override {
        if (_exceptionTask.IsCompleted()) return false;
        return !_task.IsCompleted();
    }

    const base::Task<T>& Task() const noexcept { return _task; }
    bool IsSuccessful() const noexcept { return _state->successful; }
    std::exception_ptr Exception() const noexcept { return _state->exception; }

    // The task's result; read it only when IsSuccessful. Waits for a task
    // that has not ended.
    template <class U = T>
        requires(!std::is_void_v<U>)
    decltype(auto) Result() const {
        return _task.Result();
    }

private:
    struct State {
        bool successful = false;
        std::exception_ptr exception;
    };

    // The state is shared with the handler, which may still be waiting when
    // the wait object is dropped.
    static base::Task<> Handle(base::Task<T> task, std::shared_ptr<State>* out) {
        auto state = std::make_shared<State>();
        *out = state;
        bool successful = true;
        try {
            co_await task;
        } catch (...) {
            state->exception = std::current_exception();
            successful = false;
        }
        state->successful = successful;
    }

    base::Task<T> _task;
    std::shared_ptr<State> _state;
    base::Task<> _exceptionTask;
};

}  // namespace ql
