#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class User;

// Asks the executor to open the prank screen of an event for a user.
class RouteToPrankEvent final : public IAppCommand {
public:
    explicit RouteToPrankEvent(std::shared_ptr<ql::User> user) : User(std::move(user)) {}

    const std::shared_ptr<ql::User> User;
};

}  // namespace ql
