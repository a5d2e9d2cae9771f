#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/SynchronizationContext.h"
#include "base/TaskFwd.h"
#include "core/async/AsyncContext.h"
#include "core/async/AsyncPriority.h"
#include "engine/Coroutine.h"
#include "engine/IEnumerator.h"
#include "engine/Routine.h"

namespace ql::engine {
class GameObject;
}

namespace ql {

// The entry points of the task layer: start-up and shut-down, starting
// contexts on the main thread or on the pool, posting work to the main
// thread, and shortcuts on the current context.
//
// Load and Unload run on the main thread. The main thread id and the
// scheduler that main-thread contexts start on are recorded by Load and kept
// after Unload; the main synchronisation context is forgotten by Unload.
class Async {
public:
    static constexpr int MinFunctionQueueConcurrency = 2;
    static constexpr int MaxFunctionQueueConcurrency = 8;

    static void Load();
    static void Unload();

    static bool IsLoaded();
    static void SetIsLoaded(bool loaded);

    // True on the main thread, and on every thread while no main
    // synchronisation context is recorded.
    static bool IsMainThread();

    // The main synchronisation context recorded by Load, or null.
    static std::shared_ptr<base::SynchronizationContext> MainSynchronizationContext();
    // Where main-thread contexts start; recorded by Load, kept by Unload.
    static std::shared_ptr<base::SynchronizationContext> MainThreadScheduler();

    static void RunOnMainThread(base::SynchronizationContext::Callback action);
    template <class T>
    static void RunOnMainThread(std::function<void(T)> action, T param) {
        RunOnMainThread([action = std::move(action), param = std::move(param)]() mutable { action(param); });
    }
    static void RunNextFrameOnMainThread(base::SynchronizationContext::Callback action);

    // Runs the action on the main thread, inside the returned context, once
    // the rendered-frame count has reached its value at the call plus
    // `frames` (at least 1); a count that jumps past that frame still
    // counts. Cancelling the context drops the action. Needs the layer
    // loaded; main thread.
    static AsyncContext::Ptr RunNextRenderFrame(std::function<void()> action, int frames = 1);

    // Runs a routine on the hidden "CoroutineUtility" scene object, which is
    // created on first use (and again after it was destroyed) and kept
    // across scene loads. Returns the engine's handle. Main thread.
    static std::shared_ptr<engine::Coroutine> StartCoroutine(engine::Routine routine);
    static std::shared_ptr<engine::Coroutine> StartCoroutine(std::unique_ptr<engine::IEnumerator> routine);
    // Stops the routine; nothing for a null handle or when the host is gone.
    static void StopCoroutine(const std::shared_ptr<engine::Coroutine>& coroutine);
    // The live routine host's scene object, or null; for diagnostics.
    static std::shared_ptr<engine::GameObject> RoutineHostObject();

    // Starts a context on the main thread. Its run begins on a later turn of
    // the main thread, never inside this call. The shape that takes the
    // context needs the layer loaded; the others load it.
    template <class F>
    static AsyncContext::Ptr Run(F action) {
        if constexpr (TakesContext<F>) {
            RequireLoaded();
        } else {
            Load();
        }
        auto context = AsyncContext::Create(MakeThunk(std::move(action)));
        context->StartOnMainThread();
        return context;
    }

    // Loads the layer and starts a context on a pool thread; it continues
    // on the pool after its awaits.
    template <class F>
    static AsyncContext::Ptr RunInThread(F action) {
        Load();
        auto context = AsyncContext::Create(MakeThunk(std::move(action)));
        context->StartOnWorkerThread();
        return context;
    }

    // Shortcuts on AsyncContext::Current(), for code inside a context.
    static base::Task<> Delay(int milliseconds);
    static base::Task<> Wait(base::Task<> task);
    static base::Task<> Wait(const std::vector<base::Task<>>& tasks);
    static base::Task<> Yield();
    static SwitchToMainThreadAwaiter SwitchToMainThread() { return {}; }
    static SwitchToWorkerThreadAwaiter SwitchToWorkerThread() { return {}; }
    static void ThrowIfCancelled();

    // The bounded, prioritised queue of functions that must not all run at
    // once.
    static base::Task<> RunQueuedAsync(std::function<base::Task<>()> action,
                                       AsyncPriority priority = AsyncPriority::Default);
    static int QueueConcurrency();
    static std::string DebugDump();

private:
    template <class F>
    static constexpr bool TakesContext = std::is_invocable_v<F&, AsyncContext::Ptr>;

    template <class F>
    static std::function<base::Task<>()> MakeThunk(F action) {
        static_assert(TakesContext<F> || std::is_invocable_v<F&>,
                      "a context runs a function of the context, or of nothing, that returns a task");
        // The return type is left to deduction so that it is spelled only
        // where the function is made, which includes the task type.
        return [action = std::move(action)]() mutable {
            if constexpr (TakesContext<F>)
                return base::Task<>(action(AsyncContext::Current()));
            else
                return base::Task<>(action());
        };
    }

    static void RequireLoaded();
};

}  // namespace ql
