/*
 * Carries a join request to the executor as one bundle of address, loading information and
 * optional invite and link, none of which can be reassigned later.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/RoomAddress.h"

namespace ql {

class LoadingInfo;

// Asks the executor to join a room; DeepLinkUrl is the link the request came
// from.
class RouteToRoom final : public IAppCommand {
public:
    // The type is spelled ql::LoadingInfo because the member LoadingInfo hides the class name
    // inside this class.
    RouteToRoom(std::shared_ptr<RoomAddress> address, std::shared_ptr<ql::LoadingInfo> loadingInfo,
                std::optional<std::string> inviteId = std::nullopt,
                std::optional<std::string> deepLinkUrl = std::nullopt)
        : Address(std::move(address)),
          LoadingInfo(std::move(loadingInfo)),
          InviteId(std::move(inviteId)),
          DeepLinkUrl(std::move(deepLinkUrl)) {}

    const std::shared_ptr<RoomAddress> Address;
    const std::shared_ptr<ql::LoadingInfo> LoadingInfo;
    // nullopt when the caller names no invite, which is distinct from an empty string.
    const std::optional<std::string> InviteId;
    const std::optional<std::string> DeepLinkUrl;
};

}  // namespace ql
