#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class Avatar2D;

// Asks the executor to start scavenging the given avatar in an event.
class ScavengeUser final : public IAppCommand {
public:
    explicit ScavengeUser(std::shared_ptr<Avatar2D> userAvatar) : UserAvatar(std::move(userAvatar)) {}

    const std::shared_ptr<Avatar2D> UserAvatar;
};

}  // namespace ql
