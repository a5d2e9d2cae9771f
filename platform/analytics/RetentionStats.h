#pragma once

#include <vector>

#include "platform/analytics/RetentionEntry.h"

namespace ql {

// The retention record the analytics layer keeps in the settings.
struct RetentionStats {
    std::vector<RetentionEntry> Entries;
};

}  // namespace ql
