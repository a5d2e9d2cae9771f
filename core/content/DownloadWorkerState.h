#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ql {

// What the download workers share with their manager: the request spacing,
// the HTTP timeout and the tracked totals. The manager makes one per load
// step and its workers hold it, so a worker that outlives the manager's
// unload still has it. The two totals are changed atomically from pool
// threads; the settings are fixed before the workers start.
struct DownloadWorkerState {
    int64_t MinRequestTime = 250;
    std::chrono::milliseconds HttpTimeout{40000};
    std::atomic<int64_t> TrackedBytes{0};
    std::atomic<int64_t> TrackedDownloads{0};
};

}  // namespace ql
