#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks for the selling of items to a non-player character; the executor has no
// handler for it yet.
class RouteToSellItems final : public IAppCommand {
public:
    explicit RouteToSellItems(std::optional<std::string> npcId) : NpcId(std::move(npcId)) {}

    const std::optional<std::string> NpcId;
};

}  // namespace ql
