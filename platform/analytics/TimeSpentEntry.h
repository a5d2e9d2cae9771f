#pragma once

#include <chrono>
#include <cstdint>

namespace ql {

// Seconds spent in each part of the app on one day, for analytics.
struct TimeSpentEntry {
    std::chrono::system_clock::time_point Date;
    double Room2DSeconds = 0;
    double WorldSeconds = 0;
    double HomeSeconds = 0;
    double DirectorySeconds = 0;
    double FeedSeconds = 0;
    double InboxSeconds = 0;
    double ShopSeconds = 0;
    double ProfileSeconds = 0;
    double ClosetSeconds = 0;
    std::int32_t ClosetVisits = 0;
    double DropsFeaturedSeconds = 0;
    double DropsInStockSeconds = 0;
    double VwNotJoinedSectonds = 0;
};

}  // namespace ql
