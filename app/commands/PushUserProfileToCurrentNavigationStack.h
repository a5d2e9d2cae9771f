#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/UserProfileMode.h"

namespace ql {

class User;

// Asks the executor to push the user's profile onto the topmost navigation
// stack.
class PushUserProfileToCurrentNavigationStack final : public IAppCommand {
public:
    explicit PushUserProfileToCurrentNavigationStack(std::shared_ptr<ql::User> user,
                                                     UserProfileMode mode = UserProfileMode::Default)
        : User(std::move(user)), Mode(mode) {}

    const std::shared_ptr<ql::User> User;
    const UserProfileMode Mode;
};

}  // namespace ql
