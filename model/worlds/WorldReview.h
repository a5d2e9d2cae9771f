#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/localization/LocalizedString.h"

namespace fbs::world {
struct WorldReview;
enum class LikeStatus : uint8_t;
}  // namespace fbs::world

namespace fbs::networking::socket::world {
struct GetWorldReviewsResponse;
}  // namespace fbs::networking::socket::world

namespace ql {

// The rating and play time a review post carries of its author.
class WorldReview {
public:
    using LikeStatus = fbs::world::LikeStatus;

    WorldReview(LikeStatus likeStatus, std::chrono::seconds playTime);
    explicit WorldReview(const fbs::world::WorldReview& table);

    LikeStatus GetLikeStatus() const { return _likeStatus; }
    void SetLikeStatus(LikeStatus value) { _likeStatus = value; }
    std::chrono::seconds PlayTime() const { return _playTime; }
    void SetPlayTime(std::chrono::seconds value) { _playTime = value; }

private:
    LikeStatus _likeStatus{};
    std::chrono::seconds _playTime{0};
};

// A page of a world's reviews. The review posts themselves are not held
// yet: they are feed posts, and the client has no feed post model to build
// them into; the page keeps what it can read without one.
class WorldReviews {
public:
    explicit WorldReviews(const fbs::networking::socket::world::GetWorldReviewsResponse& response);

    // Ids of the posts the server marks as special; read from the first page.
    const std::vector<std::string>& SpecialPostIds() const { return _specialPostIds; }
    bool HasMore() const { return _hasMore; }

private:
    std::vector<std::string> _specialPostIds;
    bool _hasMore = false;
};

struct WorldReviewExtensions {
    // "Liked" or "Disliked"; LocalizedString::None for no rating.
    static LocalizedString ToRatingText(const WorldReview& review);
    // The largest whole unit reached, rounded: "2h" for 90 minutes, "60m"
    // for 59 minutes 40 seconds, "45s", "0s".
    static std::string ToFormattedPlayTime(const WorldReview& review);
};

}  // namespace ql
