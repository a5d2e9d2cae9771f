#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/AsyncTask.h"
#include "core/async/AsyncTaskCancelledException.h"

namespace ql {

// One load shared by many callers. The first Connect starts the load through
// the factory; later callers join it; each caller gets a task of its own
// (its own chain). A caller that cancels its task disconnects; when the last
// one leaves before the load ended, the load's chain is cancelled, the
// failure callback gets an AsyncTaskCancelledException and the next Connect
// starts a new load. A load that succeeds or fails ends every connected task
// the same way, after the owner's callback, and its outcome is served at once
// to every later Connect for the life of the object; a cancelled load is not
// kept.
//
// Threading: Connect and Disconnect may be called on any thread. The state
// is guarded by a re-entrant lock, under which the factory runs; the load is
// observed, the owner's callbacks run and the connection tasks end outside
// it, so a connection that disconnects (and cancels the load) on one thread
// never waits on a load that ends its connections on another.
//
// Lifetime: the callbacks that tasks keep hold the shared state weakly; an
// object dropped while loading leaves its connections pending. Not copyable.
template <class T>
class SharedAsyncTask {
public:
    using TaskPtr = std::shared_ptr<AsyncTask<T>>;
    using Factory = std::function<TaskPtr()>;
    using OnSuccess = std::function<void(const T&)>;
    using OnCancelled = std::function<void(std::exception_ptr)>;

    explicit SharedAsyncTask(Factory loadTaskFactory, OnSuccess onSuccess = nullptr,
                             OnCancelled onCancelled = nullptr)
        : _core(std::make_shared<Core>()) {
        _core->loadTaskFactory = std::move(loadTaskFactory);
        _core->onSuccess = std::move(onSuccess);
        _core->onCancelled = std::move(onCancelled);
    }
    SharedAsyncTask(const SharedAsyncTask&) = delete;
    SharedAsyncTask& operator=(const SharedAsyncTask&) = delete;

    // The caller's task. After a stored outcome, a task that has already
    // ended with it. An exception from the factory leaves this call.
    TaskPtr Connect() { return Core::Connect(_core); }

    // True while a load is in progress.
    bool IsActive() const {
        std::lock_guard lock(_core->lock);
        return static_cast<bool>(_core->loadTask);
    }

    // Called by a connection's task when it ended cancelled; an unknown id
    // changes nothing.
    void Disconnect(int connectionId) { _core->Disconnect(connectionId); }

private:
    struct Core {
        mutable std::recursive_mutex lock;
        Factory loadTaskFactory;
        TaskPtr loadTask;
        std::map<int, TaskPtr> activeConnections;
        int nextConnectionId = 0;
        std::optional<std::pair<T, std::exception_ptr>> result;
        OnSuccess onSuccess;
        OnCancelled onCancelled;

        static TaskPtr Connect(const std::shared_ptr<Core>& core) {
            auto connection = AsyncTask<T>::Pending();
            int connectionId;
            TaskPtr startedLoad;
            {
                std::lock_guard guard(core->lock);
                if (core->result) {
                    if (!core->result->second)
                        return AsyncTask<T>::Completed(core->result->first);
                    return AsyncTask<T>::Failed(core->result->second);
                }
                connectionId = ++core->nextConnectionId;
                core->activeConnections.emplace(connectionId, connection);
                if (!core->loadTask) {
                    core->loadTask = core->loadTaskFactory();
                    startedLoad = core->loadTask;
                }
            }
            if (startedLoad) {
                std::weak_ptr<Core> weak = core;
                std::weak_ptr<AsyncTask<T>> weakLoad = startedLoad;
                // A load that has already ended is handled here, at once.
                startedLoad->Observe(
                    [weak, weakLoad](const T& value) {
                        if (auto self = weak.lock())
                            self->OnTaskResult(weakLoad.lock(), value, nullptr);
                    },
                    [weak, weakLoad](std::exception_ptr error) {
                        if (auto self = weak.lock())
                            self->OnTaskResult(weakLoad.lock(), T{}, std::move(error));
                    });
            }
            std::weak_ptr<Core> weak = core;
            return connection->Tap([weak, connectionId](const TaskPtr& ended) {
                if (!ended->IsCancelled())
                    return;
                if (auto self = weak.lock())
                    self->Disconnect(connectionId);
            });
        }

        void Disconnect(int connectionId) {
            TaskPtr abandoned;
            bool lastWent = false;
            {
                std::lock_guard guard(lock);
                if (activeConnections.erase(connectionId) == 0)
                    return;
                if (activeConnections.empty()) {
                    abandoned = std::move(loadTask);
                    loadTask = nullptr;
                    result.reset();
                    lastWent = true;
                }
            }
            if (!lastWent)
                return;
            if (onCancelled)
                onCancelled(NewAsyncTaskCancelledException());
            if (abandoned)
                abandoned->CancelChain();
        }

        void OnTaskResult(const TaskPtr& task, const T& value, std::exception_ptr error) {
            std::vector<TaskPtr> connections;
            bool abandoned = false;
            {
                std::lock_guard guard(lock);
                if (!task || task != loadTask) {
                    abandoned = true;
                } else {
                    connections.reserve(activeConnections.size());
                    for (auto& entry : activeConnections)
                        connections.push_back(entry.second);
                    if (!IsAsyncTaskCancelledException(error))
                        result.emplace(value, error);
                    loadTask = nullptr;
                    activeConnections.clear();
                }
            }
            if (abandoned) {
                // Its last caller left: nobody will use the value.
                if (task)
                    task->DisposeResult();
                return;
            }
            if (error) {
                if (onCancelled)
                    onCancelled(error);
            } else if (onSuccess) {
                onSuccess(value);
            }
            for (const auto& connection : connections) {
                if (error)
                    connection->SetException(error);
                else
                    connection->SetResult(value);
            }
        }
    };

    std::shared_ptr<Core> _core;
};

}  // namespace ql
