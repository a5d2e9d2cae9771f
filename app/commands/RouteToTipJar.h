#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the tip jar as a modal sliding in from the bottom;
// a link without an id still makes one.
class RouteToTipJar final : public IAppCommand {
public:
    explicit RouteToTipJar(std::optional<std::string> tipJarId) : TipJarId(std::move(tipJarId)) {}

    const std::optional<std::string> TipJarId;
};

}  // namespace ql
