#pragma once

#include "core/ProfilerCounter.h"

namespace ql {

// The asset counters, in the profiler category "Asset". Never destroyed:
// assets may be released on pool threads while the process exits.
class AssetStats {
public:
    static ProfilerCounter& TotalSize;
    static ProfilerCounter& TotalRefs;
    static ProfilerCounter& CachedSize;
    static ProfilerCounter& CachedRefs;
    static ProfilerCounter& Loading;
    static ProfilerCounter& WaitForLoad;

    static void Reset();
};

}  // namespace ql
