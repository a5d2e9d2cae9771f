#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the quests of the user's active campaign.
class RouteToActiveMission final : public IAppCommand {
public:
    explicit RouteToActiveMission(std::optional<std::string> userCampaignId)
        : UserCampaignId(std::move(userCampaignId)) {}

    const std::optional<std::string> UserCampaignId;
};

}  // namespace ql
