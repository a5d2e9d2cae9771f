#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the offers of an item collection as a full-screen sheet.
class RouteToItemCollection final : public IAppCommand {
public:
    explicit RouteToItemCollection(std::optional<std::string> collectionId)
        : CollectionId(std::move(collectionId)) {}

    const std::optional<std::string> CollectionId;
};

}  // namespace ql
