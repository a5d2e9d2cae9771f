#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the prompt to review a world.
class RouteToRateWorldCallToAction final : public IAppCommand {
public:
    explicit RouteToRateWorldCallToAction(std::optional<std::string> worldId) : WorldId(std::move(worldId)) {}

    const std::optional<std::string> WorldId;
};

}  // namespace ql
