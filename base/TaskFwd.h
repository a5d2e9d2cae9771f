#pragma once

// The names of the task types, for headers that only declare functions
// taking or returning tasks. Code that defines a coroutine, awaits a task or
// calls its members includes base/Task.h.
namespace ql::base {

template <class T = void>
class Task;

template <class T = void>
class TaskCompletionSource;

namespace detail {
class TaskStateBase;
template <class T>
struct TaskAwaiter;
}  // namespace detail

}  // namespace ql::base
