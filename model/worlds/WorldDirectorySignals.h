#pragma once

#include <string>

namespace ql {

// Signal payloads of the world directory.

// The server accepted a follow or an unfollow of the world.
struct FollowedWorldsUpdate {
    std::string WorldId;
    bool Followed = false;
};

// The server accepted a new or edited review of the world.
struct WorldReviewUpdate {
    std::string WorldId;
};

// The user's rating of the world changed; raised by the screens that rated.
struct WorldRatingUpdate {
    std::string WorldId;
};

// The user's review of the world was deleted and the rating reset.
struct WorldReviewDelete {
    std::string WorldId;
};

// A review post was liked or unliked.
struct WorldReviewLike {
    std::string ReviewId;
    bool Liked = false;
};

// A post about a world, not a review, was liked or unliked.
struct WorldPostLike {
    std::string PostId;
    bool Liked = false;
};

// A post about a world, not a review, was deleted.
struct WorldPostDelete {
    std::string PostId;
};

}  // namespace ql
