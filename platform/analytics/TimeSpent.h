#pragma once

#include <vector>

#include "platform/analytics/TimeSpentEntry.h"

namespace ql {

// The time-spent record the analytics layer keeps in the settings.
struct TimeSpent {
    std::vector<TimeSpentEntry> Entries;
};

}  // namespace ql
