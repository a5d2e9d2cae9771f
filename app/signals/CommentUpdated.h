#pragma once

#include <memory>

namespace ql {

class Comment;

// Signal payload: a comment was changed.
struct CommentUpdated {
    const std::shared_ptr<ql::Comment> Comment;
};

}  // namespace ql
