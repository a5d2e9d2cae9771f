#pragma once

#include <memory>

namespace ql {

class Post;

// Signal payload: a post was changed.
struct PostUpdated {
    const std::shared_ptr<ql::Post> Post;
};

}  // namespace ql
