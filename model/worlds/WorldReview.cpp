/*
 * Reads review data from server tables and turns a review's rating and play time into display
 * text.
 */
#include "model/worlds/WorldReview.h"

#include <cmath>

#include "app/localization/Strings.h"
#include "protocol/World_generated.h"

namespace ql {

WorldReview::WorldReview(LikeStatus likeStatus, std::chrono::seconds playTime)
    : _likeStatus(likeStatus), _playTime(playTime) {}

WorldReview::WorldReview(const fbs::world::WorldReview& table)
    : _likeStatus(table.like_status()), _playTime(static_cast<int64_t>(table.play_time())) {}

// A null id is kept as an empty string, so the list matches the server's in length and order.
WorldReviews::WorldReviews(const fbs::networking::socket::world::GetWorldReviewsResponse& response)
    : _hasMore(response.has_more()) {
    if (const auto* ids = response.special_posts()) {
        _specialPostIds.reserve(ids->size());
        for (const auto* id : *ids)
            _specialPostIds.push_back(id ? id->str() : std::string());
    }
}

LocalizedString WorldReviewExtensions::ToRatingText(const WorldReview& review) {
    switch (review.GetLikeStatus()) {
        case fbs::world::LikeStatus::Liked:
            return Strings::liked;
        case fbs::world::LikeStatus::Disliked:
            return Strings::disliked;
        // Any status other than the two above, including values this client does not know, shows
        // no rating.
        default:
            return LocalizedString::None;
    }
}

// The unit is chosen from the unrounded seconds, largest first, and only then is the number
// rounded. So 3599 seconds is still under an hour and gives "60m", while 3600 gives "1h".
std::string WorldReviewExtensions::ToFormattedPlayTime(const WorldReview& review) {
    // A double keeps the fraction for rounding: 9000 seconds is 2.5 hours and gives "3h", where
    // integer division would give 2.
    const double seconds = static_cast<double>(review.PlayTime().count());
    // Whole units, halves away from zero.
    const auto rounded = [](double value) { return std::to_string(static_cast<int64_t>(std::round(value))); };
    if (seconds >= 3600)
        return rounded(seconds / 3600) + "h";
    if (seconds >= 60)
        return rounded(seconds / 60) + "m";
    return rounded(seconds) + "s";
}

}  // namespace ql
