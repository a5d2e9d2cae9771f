#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the confirmation for blocking a user.
class ConfirmBlockingUser final : public IAppCommand {
public:
    ConfirmBlockingUser(std::optional<std::string> userId, std::optional<std::string> message)
        : UserId(std::move(userId)), Message(std::move(message)) {}

    const std::optional<std::string> UserId;
    const std::optional<std::string> Message;
};

}  // namespace ql
