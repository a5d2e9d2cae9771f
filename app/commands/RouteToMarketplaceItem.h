#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/GameItemType.h"
#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the marketplace page of an item.
class RouteToMarketplaceItem final : public IAppCommand {
public:
    RouteToMarketplaceItem(std::optional<std::string> itemId, GameItemType itemType)
        : ItemId(std::move(itemId)), ItemType(itemType) {}

    const std::optional<std::string> ItemId;
    const GameItemType ItemType;
};

}  // namespace ql
