#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the mission selection of an available campaign.
class RouteToMissionSelection final : public IAppCommand {
public:
    RouteToMissionSelection(std::optional<std::string> campaignId, bool isClosingDisabled)
        : CampaignId(std::move(campaignId)), IsClosingDisabled(isClosingDisabled) {}

    const std::optional<std::string> CampaignId;
    const bool IsClosingDisabled;
};

}  // namespace ql
