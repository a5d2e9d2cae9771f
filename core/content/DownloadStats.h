#pragma once

#include "core/ProfilerCounter.h"

namespace ql {

// The download counters, in the profiler category "Download", unit "count".
// Never destroyed: workers on pool threads may still touch them at exit.
class DownloadStats {
public:
    static ProfilerCounter& QueueWaitCount;
    static ProfilerCounter& QueueRunCount;
    // Transfers in progress.
    static ProfilerCounter& DownloadCount;
    // Requests that joined a transfer in progress; only Reset lowers it.
    static ProfilerCounter& WaitCount;
    // HTTP requests in flight.
    static ProfilerCounter& HttpRequests;

    static void Reset();
};

}  // namespace ql
