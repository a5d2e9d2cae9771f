#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/GameItemType.h"
#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the details of an item named by a link.
class RouteToItemDeepLink final : public IAppCommand {
public:
    RouteToItemDeepLink(std::optional<std::string> itemId, GameItemType itemType)
        : ItemId(std::move(itemId)), ItemType(itemType) {}

    const std::optional<std::string> ItemId;
    const GameItemType ItemType;
};

}  // namespace ql
