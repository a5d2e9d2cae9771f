/*
 * Logs one analytics event for each reward earned through an ad or an offerwall. The event type is
 * private to this file and builds its parameters from the reward only when they are asked for.
 */
#include "model/inventory/ShopTracker.h"

#include <string>

#include "model/items/GameItem.h"
#include "platform/analytics/AnalyticsEvent.h"
#include "platform/analytics/AnalyticsManager.h"
#include "protocol/Notification_generated.h"

namespace ql {

namespace {

class AdReward final : public AnalyticsEvent {
public:
    AdReward(const GameItem& reward, const char* source) : _reward(reward), _source(source) {}

    std::string Name() const override { return ShopTracker::AdRewardEvent; }
    Parameters GetParameters() const override {
        return {{"item_type", GameItemTypeExtensions::AnalyticsName(_reward.Type)},
                {"amount", std::to_string(_reward.Amount)},
                {"source", _source}};
    }

private:
    // A reference into the caller's span, not a copy, so an event is valid only while that reward
    // lives.
    const GameItem& _reward;
    const char* _source;
};

}  // namespace

void ShopTracker::TrackAdReward(std::span<const GameItem> rewards,
                                fbs::networking::socket::notification::InventoryChangeSource source) {
    // The source is not checked here: anything but RewardVideo, including a value added later, is
    // reported as "offerwall".
    const char* name =
        source == fbs::networking::socket::notification::InventoryChangeSource::RewardVideo ? "video_ad" : "offerwall";
    for (const GameItem& reward : rewards)
        AnalyticsManager::Log(AdReward(reward, name));
}

}  // namespace ql
