#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to join the local user's home room (an address of type
// user id with the local user's id, room type isometric).
class RouteToHomeRoom final : public IAppCommand {
public:
    explicit RouteToHomeRoom(std::optional<std::string> deepLinkUrl = std::nullopt)
        : DeepLinkUrl(std::move(deepLinkUrl)) {}

    const std::optional<std::string> DeepLinkUrl;
};

}  // namespace ql
