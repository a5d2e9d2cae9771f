#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class User;

// Asks the executor to open the prompt to follow the sender.
class OpenFollowSenderPrompt final : public IAppCommand {
public:
    explicit OpenFollowSenderPrompt(std::shared_ptr<User> sender) : Sender(std::move(sender)) {}

    const std::shared_ptr<User> Sender;
};

}  // namespace ql
