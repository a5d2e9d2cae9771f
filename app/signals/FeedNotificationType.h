#pragma once

#include <cstdint>

namespace ql {

// What a feed notification tells.
enum class FeedNotificationType : std::int32_t {
    PostLike = 0,
    PostMention = 1,
    PostFeatured = 2,
    Comment = 3,
    CommentLike = 4,
    CommentMention = 5,
    Repost = 6,
};

}  // namespace ql
