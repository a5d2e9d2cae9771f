#pragma once

#include <memory>

namespace ql {

class Post;

// Signal payload: a post was pinned or unpinned.
struct PostPinned {
    const std::shared_ptr<ql::Post> Post;
};

}  // namespace ql
