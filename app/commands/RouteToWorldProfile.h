/*
 * Carries the ids of a world, an instance and an invite to the executor, together with a display
 * flag.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open a world's profile page.
class RouteToWorldProfile final : public IAppCommand {
public:
    // instanceId has no default, so a caller without an instance passes nullopt explicitly. To
    // turn preventContainerHiding off, inviteId must be given as well.
    RouteToWorldProfile(std::optional<std::string> worldId, std::optional<std::string> instanceId,
                        std::optional<std::string> inviteId = std::nullopt,
                        bool preventContainerHiding = true)
        : WorldId(std::move(worldId)),
          InstanceId(std::move(instanceId)),
          InviteId(std::move(inviteId)),
          PreventContainerHiding(preventContainerHiding) {}

    const std::optional<std::string> WorldId;
    const std::optional<std::string> InstanceId;
    const std::optional<std::string> InviteId;
    const bool PreventContainerHiding;
};

}  // namespace ql
