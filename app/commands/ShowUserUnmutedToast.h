#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to queue the toast telling that the local user unmuted
// that user.
class ShowUserUnmutedToast final : public IAppCommand {
public:
    explicit ShowUserUnmutedToast(std::optional<std::string> userName) : UserName(std::move(userName)) {}

    const std::optional<std::string> UserName;
};

}  // namespace ql
