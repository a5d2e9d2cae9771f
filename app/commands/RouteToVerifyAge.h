#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to start the age verification flow.
class RouteToVerifyAge final : public IAppCommand {
public:
    explicit RouteToVerifyAge(std::optional<std::string> verifyAgeUrl = std::nullopt)
        : VerifyAgeUrl(std::move(verifyAgeUrl)) {}

    const std::optional<std::string> VerifyAgeUrl;
};

}  // namespace ql
