#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open a social sign-in page outside the app.
class RouteToOAuthUrl final : public IAppCommand {
public:
    explicit RouteToOAuthUrl(std::optional<std::string> url) : Url(std::move(url)) {}

    const std::optional<std::string> Url;
};

}  // namespace ql
