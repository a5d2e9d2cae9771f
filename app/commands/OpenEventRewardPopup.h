#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "app/commands/IPopupRoute.h"

namespace ql {

class EventRewardAnimationConfiguration;
class GameItem;

// Asks the executor to show the event reward reveal. Always queued behind
// the popups already waiting.
class OpenEventRewardPopup final : public IPopupRoute {
public:
    OpenEventRewardPopup(std::vector<std::shared_ptr<GameItem>> rewards,
                         std::shared_ptr<EventRewardAnimationConfiguration> configuration)
        : Rewards(std::move(rewards)), Configuration(std::move(configuration)) {}

    bool ShouldBeQueued() const override { return true; }

    const std::vector<std::shared_ptr<GameItem>> Rewards;
    const std::shared_ptr<EventRewardAnimationConfiguration> Configuration;
};

}  // namespace ql
