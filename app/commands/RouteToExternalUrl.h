#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open Url outside the app.
class RouteToExternalUrl final : public IAppCommand {
public:
    explicit RouteToExternalUrl(std::optional<std::string> url) : Url(std::move(url)) {}

    const std::optional<std::string> Url;
};

}  // namespace ql
