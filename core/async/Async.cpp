/*
 * Holds the shared state of the task layer and the operations that need it: loading and unloading,
 * moving work to the main thread, the bounded queue and the scene object that hosts engine
 * routines. Load records the calling thread and its synchronisation context, then creates the
 * queue; Unload takes the queue and the main context away. Accessors copy what they need out under
 * one mutex and use it after unlocking. Delay, Wait, Yield and ThrowIfCancelled go to the caller's
 * current context and throw without one.
 */
#include "core/async/Async.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "core/async/AsyncQueue.h"
#include "core/async/AsyncStats.h"
#include "core/async/AsyncTaskManager.h"
#include "core/async/CoroutineShim.h"
#include "core/async/FunctionWorker.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace ql {

namespace {

using FunctionQueue = AsyncQueue<FunctionWorker, FunctionWorker::Work>;

struct AsyncState {
    std::mutex mutex;
    bool isLoaded = false;
    bool hasMainThread = false;
    std::thread::id mainThreadId;
    std::shared_ptr<base::SynchronizationContext> mainContext;
    std::shared_ptr<base::SynchronizationContext> scheduler;
    std::shared_ptr<FunctionQueue> queue;
};

AsyncState& State() {
    static AsyncState* state = new AsyncState();  // pool threads may still read it at exit
    return *state;
}

// Hands out a shared copy, so a caller can go on using the queue while Unload takes it out of the
// state. Must not be called with the state mutex held.
std::shared_ptr<FunctionQueue> Queue() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.queue;
}

AsyncContext::Ptr RequireCurrent() {
    auto current = AsyncContext::Current();
    if (!current) throw base::InvalidOperationException("This operation must run inside an asynchronous context.");
    return current;
}

// The routine host. Main thread only; held weakly because the engine's scene
// owns it.
std::weak_ptr<CoroutineShim>& RoutineHost() {
    static auto* host = new std::weak_ptr<CoroutineShim>();
    return *host;
}

std::shared_ptr<CoroutineShim> EnsureRoutineHost() {
    auto host = RoutineHost().lock();
    // A locked pointer proves only that the C++ object remains; the engine may have destroyed it
    // or its scene object, so both are asked before the host is reused.
    if (host && engine::Object::IsAlive(host) && engine::Object::IsAlive(host->gameObject())) return host;
    auto go = engine::GameObject::Create("CoroutineUtility");
    go->SetHideFlags(engine::HideFlags::HideAndDontSave);
    engine::Object::DontDestroyOnLoad(go);
    host = go->AddComponent<CoroutineShim>();
    RoutineHost() = host;
    return host;
}

// Polls once per frame, so a frame count that jumps past the target still
// fires.
base::Task<> RunAtRenderFrame(AsyncContext::Ptr context, std::function<void()> action, int targetFrame) {
    while (engine::Time::RenderedFrameCount() < targetFrame && !context->IsCancelled()) co_await context->Yield();
    // Yield throws once the context is cancelled; this check covers a target already reached,
    // where the loop makes no turn.
    if (!context->IsCancelled()) action();
}

}  // namespace

AsyncContext::Ptr Async::RunNextRenderFrame(std::function<void()> action, int frames) {
    // Fixed at the call, not when the run begins on a later turn: at frame 100 with frames 1 the
    // target is 101, and a run that first looks at frame 103 calls the action at once.
    const int targetFrame = engine::Time::RenderedFrameCount() + frames;
    return Run([action = std::move(action), targetFrame](AsyncContext::Ptr context) {
        return RunAtRenderFrame(std::move(context), action, targetFrame);
    });
}

std::shared_ptr<engine::Coroutine> Async::StartCoroutine(engine::Routine routine) {
    return EnsureRoutineHost()->StartCoroutine(std::move(routine));
}

std::shared_ptr<engine::Coroutine> Async::StartCoroutine(std::unique_ptr<engine::IEnumerator> routine) {
    return EnsureRoutineHost()->StartCoroutine(std::move(routine));
}

void Async::StopCoroutine(const std::shared_ptr<engine::Coroutine>& coroutine) {
    if (!coroutine) return;
    auto host = RoutineHost().lock();
    if (host && engine::Object::IsAlive(host)) host->StopCoroutine(coroutine);
}

std::shared_ptr<engine::GameObject> Async::RoutineHostObject() {
    auto host = RoutineHost().lock();
    if (!host || !engine::Object::IsAlive(host)) return nullptr;
    auto* go = host->gameObject();
    if (!engine::Object::IsAlive(go)) return nullptr;
    return std::static_pointer_cast<engine::GameObject>(go->shared_from_this());
}

void Async::Load() {
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        // Comes before the context lookup, so RunInThread can call Load from a pool thread once
        // the layer is loaded. The context is tested too because SetIsLoaded can set the flag with
        // none recorded.
        if (s.isLoaded && s.mainContext) return;
        auto current = base::SynchronizationContext::CurrentShared();
        if (!current)
            throw base::InvalidOperationException(
                "Async.Load must run on the main thread with its synchronisation context installed.");
        s.isLoaded = true;
        s.mainThreadId = std::this_thread::get_id();
        s.hasMainThread = true;
        s.scheduler = current;
        s.mainContext = current;
    }
    // Outside the block above, since Queue takes the same non-recursive mutex.
    if (!Queue()) {
        // Leaves two processors free, within the limits 2 and 8: 4 processors give 2, 8 give 6, 16
        // give 14 and so 8, and a single one gives -1 and so 2.
        const int concurrency = std::clamp(base::ThreadPool::ProcessorCount() - 2, MinFunctionQueueConcurrency,
                                           MaxFunctionQueueConcurrency);
        auto queue = std::make_shared<FunctionQueue>(concurrency, &AsyncStats::QueueWaitCount,
                                                     &AsyncStats::QueueRunCount);
        std::lock_guard lock(s.mutex);
        s.queue = std::move(queue);
    }
    AsyncTaskManager::Load();
}

// Moves the queue out under the lock and disposes it unlocked, so code run by the disposal can
// call the accessors here. The main context goes last: until then IsMainThread still tells threads
// apart and RunOnMainThread still posts.
void Async::Unload() {
    auto& s = State();
    std::shared_ptr<FunctionQueue> queue;
    {
        std::lock_guard lock(s.mutex);
        if (!s.isLoaded) return;
        s.isLoaded = false;
        queue = std::move(s.queue);
        s.queue.reset();
    }
    if (queue) queue->Dispose();
    {
        std::lock_guard lock(s.mutex);
        s.mainContext.reset();
    }
    AsyncTaskManager::Unload();
}

bool Async::IsLoaded() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.isLoaded;
}

void Async::SetIsLoaded(bool loaded) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.isLoaded = loaded;
}

bool Async::IsMainThread() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return !s.mainContext || (s.hasMainThread && s.mainThreadId == std::this_thread::get_id());
}

std::shared_ptr<base::SynchronizationContext> Async::MainSynchronizationContext() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.mainContext;
}

std::shared_ptr<base::SynchronizationContext> Async::MainThreadScheduler() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.scheduler;
}

// Tests the scheduler, not isLoaded: RunAsync starts main-thread contexts on it, and Unload keeps
// it.
void Async::RequireLoaded() {
    if (!MainThreadScheduler())
        throw base::InvalidOperationException(
            "Async.Run with a function of the context needs the task layer: call Async.Load first.");
}

// On the main thread the action runs inside this call. The state mutex is already free by then, so
// the action may call back into this class.
void Async::RunOnMainThread(base::SynchronizationContext::Callback action) {
    if (IsMainThread()) {
        action();
        return;
    }
    if (auto main = MainSynchronizationContext())
        main->Post(std::move(action));
    else
        action();  // unloaded between the check and here: every thread counts as main then
}

// Posts even when already on the main thread, unlike RunOnMainThread; with no main context the
// action is dropped.
void Async::RunNextFrameOnMainThread(base::SynchronizationContext::Callback action) {
    if (auto main = MainSynchronizationContext()) main->Post(std::move(action));
}

base::Task<> Async::Delay(int milliseconds) { return RequireCurrent()->Delay(milliseconds); }
base::Task<> Async::Wait(base::Task<> task) { return RequireCurrent()->Wait(std::move(task)); }
base::Task<> Async::Wait(const std::vector<base::Task<>>& tasks) { return RequireCurrent()->Wait(tasks); }
base::Task<> Async::Yield() { return RequireCurrent()->Yield(); }
void Async::ThrowIfCancelled() { RequireCurrent()->ThrowIfCancelled(); }

// Needs no current context, unlike the shortcuts above. The local pointer keeps the queue alive
// through the call if Unload runs meanwhile.
base::Task<> Async::RunQueuedAsync(std::function<base::Task<>()> action, AsyncPriority priority) {
    auto queue = Queue();
    if (!queue) throw base::InvalidOperationException("The queued-work queue exists only while the task layer is loaded.");
    return queue->EnqueueAsync(std::move(action), priority);
}

base::Task<> AsyncContext::RunQueuedAsync(std::function<base::Task<>()> action, AsyncPriority priority) {
    return Async::RunQueuedAsync(std::move(action), priority);
}

int Async::QueueConcurrency() {
    auto queue = Queue();
    return queue ? queue->MaxConcurrency() : 0;
}

std::string Async::DebugDump() {
    auto queue = Queue();
    return queue ? queue->DebugDump() : std::string();
}

}  // namespace ql
