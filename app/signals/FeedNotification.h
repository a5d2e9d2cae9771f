#pragma once

#include <memory>

#include "app/signals/FeedNotificationType.h"

namespace ql {

class Comment;
class Post;
class User;

// Signal payload: a feed notification arrived.
struct FeedNotification {
    std::shared_ptr<ql::User> User;
    std::shared_ptr<ql::Post> Post;
    std::shared_ptr<ql::Comment> Comment;
    FeedNotificationType Type = FeedNotificationType::PostLike;
};

}  // namespace ql
