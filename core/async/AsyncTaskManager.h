#pragma once

#include <memory>

#include "core/async/IAsyncTaskDispatcher.h"

namespace ql {

class WorkerThreadTaskDispatcher;

// Owns the three dispatchers that task continuations run on. Loaded by
// Async::Load and unloaded by Async::Unload, on the main thread.
class AsyncTaskManager {
public:
    static void Load();
    static void Unload();
    static bool IsLoaded();

    static std::shared_ptr<IAsyncTaskDispatcher> MainDispatcher();
    static std::shared_ptr<IAsyncTaskDispatcher> ImmediateDispatcher();
    // The high-concurrency worker dispatcher while that flag is set, else
    // the normal one.
    static std::shared_ptr<IAsyncTaskDispatcher> WorkerThreadDispatcher();

    static void ToggleHighConcurrency(bool highConcurrency);

    // The normal worker dispatcher's concurrency for n processors: 1 for
    // one, n - 1 for two to four, n - 2 from five.
    static int WorkerConcurrency(int processorCount);
};

}  // namespace ql
