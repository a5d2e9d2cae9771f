#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the gift picker for a gift to that user.
class RouteToGiftPicker final : public IAppCommand {
public:
    explicit RouteToGiftPicker(std::optional<std::string> userId) : UserId(std::move(userId)) {}

    const std::optional<std::string> UserId;
};

}  // namespace ql
