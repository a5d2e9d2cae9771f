#pragma once

#include <memory>

namespace ql {

class Post;

// Signal payload: a post was created.
struct PostCreated {
    const std::shared_ptr<ql::Post> Post;
};

}  // namespace ql
