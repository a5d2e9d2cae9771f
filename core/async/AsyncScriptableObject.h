#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/async/AsyncTask.h"
#include "engine/Object.h"
#include "engine/ScriptableObject.h"

namespace ql {

// Base of the asset types that are created at run time in pooled bursts on
// the main thread (assets, palettes). It has no state of its own.
class AsyncScriptableObject : public engine::ScriptableObject {
public:
    // A stack of ready instances of T. An empty stack is refilled with
    // MaxInstances new ones at once, and one more is returned, so later
    // requests do not pay for creation; instances the engine destroyed while
    // pooled are skipped. Lives for the process; guarded by its own lock.
    // Main thread only, since engine objects are created there.
    template <class T>
    class ThreadedInstanceAllocator {
    public:
        static constexpr int MaxInstances = 64;

        ThreadedInstanceAllocator() { _stack.reserve(MaxInstances); }

        // A task that has already succeeded with an instance.
        std::shared_ptr<AsyncTask<std::shared_ptr<T>>> CreateInstanceAsync() {
            std::shared_ptr<T> instance;
            {
                std::lock_guard lock(_mutex);
                while (!_stack.empty() && !instance) {
                    auto top = std::move(_stack.back());
                    _stack.pop_back();
                    if (engine::Object::IsAlive(top))
                        instance = std::move(top);
                }
                if (!instance) {
                    while (static_cast<int>(_stack.size()) < MaxInstances)
                        _stack.push_back(engine::ScriptableObject::CreateInstance<T>());
                    instance = engine::ScriptableObject::CreateInstance<T>();
                }
            }
            return AsyncTask<std::shared_ptr<T>>::Completed(std::move(instance));
        }

    private:
        std::mutex _mutex;
        std::vector<std::shared_ptr<T>> _stack;
    };

protected:
    AsyncScriptableObject() = default;

    // An instance of T from T's allocator, on the main thread.
    template <class T>
    static std::shared_ptr<AsyncTask<std::shared_ptr<T>>> CreateInstanceAsync() {
        static const std::function<std::shared_ptr<AsyncTask<std::shared_ptr<T>>>()> create = [] {
            return Allocator<T>().CreateInstanceAsync();
        };
        return AsyncTask<std::shared_ptr<T>>::CreateOnMainThread(create);
    }

    // The allocator of T; never destroyed, pooled engine objects must not be
    // torn down after the engine at exit.
    template <class T>
    static ThreadedInstanceAllocator<T>& Allocator() {
        static auto* allocator = new ThreadedInstanceAllocator<T>();
        return *allocator;
    }
};

}  // namespace ql
