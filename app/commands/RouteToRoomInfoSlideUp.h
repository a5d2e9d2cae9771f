#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the room information slide-up of a user-owned
// room of a world.
class RouteToRoomInfoSlideUp final : public IAppCommand {
public:
    RouteToRoomInfoSlideUp(std::optional<std::string> worldId, std::optional<std::string> ownedRoomId,
                           std::optional<std::string> inviteId)
        : WorldId(std::move(worldId)), OwnedRoomId(std::move(ownedRoomId)), InviteId(std::move(inviteId)) {}

    const std::optional<std::string> WorldId;
    const std::optional<std::string> OwnedRoomId;
    const std::optional<std::string> InviteId;
};

}  // namespace ql
