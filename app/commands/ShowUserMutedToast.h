#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to queue the toast telling that the local user muted that
// user.
class ShowUserMutedToast final : public IAppCommand {
public:
    explicit ShowUserMutedToast(std::optional<std::string> userName) : UserName(std::move(userName)) {}

    const std::optional<std::string> UserName;
};

}  // namespace ql
