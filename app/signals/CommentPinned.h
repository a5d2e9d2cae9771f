#pragma once

#include <memory>

namespace ql {

class Comment;

// Signal payload: a comment was pinned or unpinned.
struct CommentPinned {
    const std::shared_ptr<ql::Comment> Comment;
};

}  // namespace ql
