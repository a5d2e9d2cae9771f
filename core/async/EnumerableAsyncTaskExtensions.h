#pragma once

#include <memory>
#include <vector>

#include "core/async/AsyncTask.h"

namespace ql {

// Joins tasks: the result ends, once every task has ended, with the tasks in
// their given order, each in its own state. The join's job runs on
// `dispatcher`; values that a cancelled join leaves behind are disposed of on
// `disposeDispatcher` (pass the main dispatcher for engine assets). Both
// default to the immediate dispatcher. The join and its members keep each
// other until every member has ended or the join's chain is cancelled.
template <class T>
std::shared_ptr<AsyncTask<std::vector<std::shared_ptr<AsyncTask<T>>>>> WaitAll(
    const std::vector<std::shared_ptr<AsyncTask<T>>>& tasks) {
    return AsyncTask<T>::WaitAllInternal(tasks, AsyncTaskManager::ImmediateDispatcher(),
                                         AsyncTaskManager::ImmediateDispatcher());
}

template <class T>
std::shared_ptr<AsyncTask<std::vector<std::shared_ptr<AsyncTask<T>>>>> WaitAll(
    const std::vector<std::shared_ptr<AsyncTask<T>>>& tasks,
    std::shared_ptr<IAsyncTaskDispatcher> disposeDispatcher) {
    return AsyncTask<T>::WaitAllInternal(tasks, AsyncTaskManager::ImmediateDispatcher(),
                                         std::move(disposeDispatcher));
}

template <class T>
std::shared_ptr<AsyncTask<std::vector<std::shared_ptr<AsyncTask<T>>>>> WaitAll(
    const std::vector<std::shared_ptr<AsyncTask<T>>>& tasks, std::shared_ptr<IAsyncTaskDispatcher> dispatcher,
    std::shared_ptr<IAsyncTaskDispatcher> disposeDispatcher) {
    return AsyncTask<T>::WaitAllInternal(tasks, std::move(dispatcher), std::move(disposeDispatcher));
}

}  // namespace ql
