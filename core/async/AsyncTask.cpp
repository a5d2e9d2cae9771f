/*
 * Keeps the warnings and exceptions of the task template that do not depend on its value type, so
 * the header does without the engine's logger.
 */
#include "core/async/AsyncTask.h"

#include "engine/Debug.h"

namespace ql::detail {

void LogMissingTaskDispatcher() {
    engine::Debug::LogWarning("Dispatcher is not present for the task. The task won't be executed.");
}

void LogMissingObserverDispatcher() {
    engine::Debug::LogWarning(
        "Observer queue is not present for the observer. The task result won't be propagated.");
}

// Called with the task's lock held; unwinding releases it.
void ThrowSecondContinuation() {
    throw base::InvalidOperationException(
        "The task already has a continuation that has not run yet; attach further listeners with Observe.");
}

// Returned and not thrown, because the nesting job passes it to its reject callback.
std::exception_ptr NoTaskFromFactory() {
    return std::make_exception_ptr(base::InvalidOperationException("The task factory returned no task."));
}

}  // namespace ql::detail

namespace ql::detail {

void ThrowToTaskOutsideContext() {
    throw base::InvalidOperationException(
        "ToTask must be called inside an asynchronous context: it is bound to the current context's "
        "cancellation.");
}

}  // namespace ql::detail
