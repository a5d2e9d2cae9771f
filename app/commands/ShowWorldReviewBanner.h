#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class WorldInfo;

// Asks the executor to queue an in-app banner asking for a review of the world.
class ShowWorldReviewBanner final : public IAppCommand {
public:
    explicit ShowWorldReviewBanner(std::shared_ptr<WorldInfo> world) : World(std::move(world)) {}

    const std::shared_ptr<WorldInfo> World;
};

}  // namespace ql
