#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to load the crew and open its profile.
class RouteToCrewProfileWithId final : public IAppCommand {
public:
    explicit RouteToCrewProfileWithId(std::optional<std::string> crewId) : CrewId(std::move(crewId)) {}

    const std::optional<std::string> CrewId;
};

}  // namespace ql
