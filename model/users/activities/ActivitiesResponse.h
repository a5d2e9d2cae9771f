#pragma once

#include <memory>
#include <vector>

namespace ql {

class Activity;
class IPinnedActivity;

// One page of the activity tab: the rows in the server's order, the
// entries pinned above them, and whether a next page number exists.
struct ActivitiesResponse {
    std::vector<std::shared_ptr<const Activity>> Activities;
    std::vector<std::shared_ptr<const IPinnedActivity>> PinnedActivities;
    bool HasMore = false;
};

}  // namespace ql
