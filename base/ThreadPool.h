#pragma once

#include "base/MoveOnlyFunction.h"

namespace ql::base {

// The process-wide pool of worker threads. It grows on demand: an item
// queued while every worker is busy gets a new thread (up to a large cap), so
// work that blocks a worker never starves the rest. Pool threads have no
// synchronisation context. An exception escaping an item is written to
// standard error and the worker goes on.
class ThreadPool {
public:
    using WorkItem = MoveOnlyFunction<void()>;

    static void QueueUserWorkItem(WorkItem item);

    // The processor count that concurrency limits are computed from. Tests
    // inject other counts; 0 restores the machine's own.
    static int ProcessorCount();
    static void SetProcessorCount(int count);

    static bool IsPoolThread();

    // Threads the pool has started so far.
    static int ThreadCount();
    // Threads running an item right now.
    static int BusyCount();
};

}  // namespace ql::base
