#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to look the user up by id and open the profile, the mini
// profile when MiniProfile.
class RouteToUserProfileWithId final : public IAppCommand {
public:
    explicit RouteToUserProfileWithId(std::optional<std::string> userId, bool miniProfile = false)
        : UserId(std::move(userId)), MiniProfile(miniProfile) {}

    const std::optional<std::string> UserId;
    const bool MiniProfile;
};

}  // namespace ql
