/*
 * Carries a user and the way to present the profile to the executor, with defaults that let a
 * caller pass the user alone.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/UIPopupAnimation.h"
#include "app/commands/UserProfileMode.h"

namespace ql {

class User;

// Asks the executor to open a user's profile.
class RouteToUserProfile final : public IAppCommand {
public:
    // Choosing an animation means spelling out openProfileTab and mode too, since the defaults
    // fill in only from the right.
    explicit RouteToUserProfile(std::shared_ptr<ql::User> user, bool openProfileTab = false,
                                UserProfileMode mode = UserProfileMode::Default,
                                UIPopupAnimation animation = UIPopupAnimation::SlideInBottom)
        : User(std::move(user)), OpenProfileTab(openProfileTab), Mode(mode), Animation(animation) {}

    const std::shared_ptr<ql::User> User;
    const bool OpenProfileTab;
    const UserProfileMode Mode;
    const UIPopupAnimation Animation;
};

}  // namespace ql
