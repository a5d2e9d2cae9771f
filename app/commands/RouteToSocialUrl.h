#pragma once

#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/social/SocialMediaUrl.h"

namespace ql {

// Asks the executor to open a social network's address.
class RouteToSocialUrl final : public IAppCommand {
public:
    explicit RouteToSocialUrl(SocialMediaUrl url) : Url(std::move(url)) {}

    const SocialMediaUrl Url;
};

}  // namespace ql
