#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to load and open a post.
class RouteToPost final : public IAppCommand {
public:
    explicit RouteToPost(std::optional<std::string> postId) : PostId(std::move(postId)) {}

    const std::optional<std::string> PostId;
};

}  // namespace ql
