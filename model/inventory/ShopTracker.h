#pragma once

#include <cstdint>
#include <span>

namespace fbs::networking::socket::notification {
enum class InventoryChangeSource : uint8_t;
}

namespace ql {

class GameItem;

// The shop's analytics events.
class ShopTracker {
public:
    static constexpr const char* AdRewardEvent = "ad_reward";

    // One event per reward of a rewarded video or an offerwall: the item
    // kind's analytics name, the amount and the source ("video_ad" for a
    // rewarded video, "offerwall" otherwise). Nothing for no rewards.
    static void TrackAdReward(std::span<const GameItem> rewards,
                              fbs::networking::socket::notification::InventoryChangeSource source);
};

}  // namespace ql
