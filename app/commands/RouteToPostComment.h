#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open a post at one of its comments.
class RouteToPostComment final : public IAppCommand {
public:
    RouteToPostComment(std::optional<std::string> postId, std::optional<std::string> commentId)
        : PostId(std::move(postId)), CommentId(std::move(commentId)) {}

    const std::optional<std::string> PostId;
    const std::optional<std::string> CommentId;
};

}  // namespace ql
