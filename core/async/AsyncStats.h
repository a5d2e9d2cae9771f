#pragma once

#include "core/ProfilerCounter.h"

namespace ql {

// Diagnostic counters of the task layer, in the profiler category "Async".
// They are never destroyed: pool threads may still release contexts while
// the process exits.
class AsyncStats {
public:
    static ProfilerCounter& ContextCount;
    static ProfilerCounter& CancelCount;
    static ProfilerCounter& QueueWaitCount;
    static ProfilerCounter& QueueRunCount;

    // Sets the four counters to 0: queue wait, queue run, cancel, context.
    static void Reset();
};

}  // namespace ql
