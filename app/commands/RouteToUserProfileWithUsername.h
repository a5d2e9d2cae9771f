#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to look the user up by name and open the profile, the
// mini profile when MiniProfile.
class RouteToUserProfileWithUsername final : public IAppCommand {
public:
    explicit RouteToUserProfileWithUsername(std::optional<std::string> username, bool miniProfile = false)
        : Username(std::move(username)), MiniProfile(miniProfile) {}

    const std::optional<std::string> Username;
    const bool MiniProfile;
};

}  // namespace ql
