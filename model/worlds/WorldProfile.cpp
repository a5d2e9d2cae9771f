/*
 * Builds a world's profile from the server table and derives changed versions of it. The table
 * constructor fills every field, resolving the owner and active friends to User objects through
 * the UserManager. Copy goes through the values constructor and yields a new profile, whereas
 * InjectInstanceId and UpdateWorldInfo alter the existing one and return it for chaining. The
 * listing entry may be null throughout, so the methods that reach into it check first.
 */
#include "model/worlds/WorldProfile.h"

#include <utility>

#include "model/users/UserManager.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldTime.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Keeps one element per entry, in order; an absent vector gives an empty list.
std::vector<std::string> Texts(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* texts) {
    std::vector<std::string> result;
    if (!texts)
        return result;
    result.reserve(texts->size());
    for (const auto* text : *texts)
        result.push_back(Text(text));
    return result;
}

}  // namespace

WorldProfile::WorldProfile(const fbs::world::WorldProfile& table, UserManager& users) {
    // The entry and the owner are optional tables: each pointer stays null when its table was not
    // sent, so readers must check before use.
    if (table.info())
        _info = std::make_shared<WorldInfo>(*table.info(), users);
    _description = Text(table.description());
    if (table.owner())
        _owner = users.GetUser(*table.owner());
    _imageUrls = Texts(table.image_urls());
    _tags = Texts(table.tags());
    _totalVisits = static_cast<int32_t>(table.total_visits());
    _followerCount = static_cast<int32_t>(table.follower_count());
    _isFollowed = table.is_following();
    _likeStatus = table.like_status();
    // An absent friend list leaves the vector empty, just as when no friend is active.
    if (const auto* friends = table.active_friends()) {
        _activeFriends.reserve(friends->size());
        for (const auto* user : *friends)
            _activeFriends.push_back(users.GetUser(*user));
    }
    // Zero is the server's "never updated", not the epoch.
    if (table.last_updated_at() != 0)
        _lastUpdate = WorldTime::FromUnixSeconds(table.last_updated_at());
    _reviewId = Text(table.review_id());
    // The server's number is taken as whole seconds.
    _timeSpent = std::chrono::seconds(static_cast<int64_t>(table.time_spent()));
    _canInstantiate = table.can_instantiate();
    _ownedRoomPrice = static_cast<int32_t>(table.owned_room_price());
    _ownedRoomLimit = static_cast<int32_t>(table.owned_room_limit());
    _ownedRoomPlayerLimit = static_cast<int32_t>(table.owned_room_player_limit());
    _isArchived = table.is_archived();
    _descriptionLanguage = Text(table.description_language());
}

WorldProfile::WorldProfile(std::shared_ptr<WorldInfo> info, std::string description,
                           std::shared_ptr<User> owner, std::vector<std::string> imageUrls,
                           int32_t totalVisits, int32_t followerCount, bool isFollowed, LikeStatus likeStatus,
                           std::string reviewId, std::chrono::seconds timeSpent)
    : _info(std::move(info)),
      _description(std::move(description)),
      _owner(std::move(owner)),
      _imageUrls(std::move(imageUrls)),
      _totalVisits(totalVisits),
      _followerCount(followerCount),
      _isFollowed(isFollowed),
      _likeStatus(likeStatus),
      _reviewId(std::move(reviewId)),
      _timeSpent(timeSpent) {}

// An argument left out keeps the current value, while one that is given wins even if it is zero or
// empty: an empty reviewId clears the review. Nothing is derived from anything else, so following
// a world with 10 followers needs both isFollowed true and followerCount 11.
std::shared_ptr<WorldProfile> WorldProfile::Copy(
    std::optional<bool> isFollowed, std::optional<LikeStatus> likeStatus, std::optional<int32_t> likesCount,
    std::optional<int32_t> dislikesCount, std::optional<int32_t> followerCount,
    std::optional<std::string> reviewId, std::optional<std::chrono::seconds> timeSpent) const {
    // Like and dislike counts belong to the listing entry, so they go to its Copy and are dropped
    // when there is no entry. The owner is shared with the original. CanInstantiate and IsArchived
    // start out false in the new profile.
    return std::make_shared<WorldProfile>(
        _info ? _info->Copy(likesCount, dislikesCount) : nullptr, _description, _owner, _imageUrls,
        _totalVisits, followerCount.value_or(_followerCount), isFollowed.value_or(_isFollowed),
        likeStatus.value_or(_likeStatus), reviewId ? std::move(*reviewId) : _reviewId,
        timeSpent.value_or(_timeSpent));
}

// Changes the entry in place, so anyone else holding the same WorldInfo sees it too. Does nothing
// without an entry.
WorldProfile& WorldProfile::InjectInstanceId(std::optional<std::string> instanceId) {
    if (_info)
        _info->InjectInstanceId(std::move(instanceId));
    return *this;
}

// Swaps the pointer only: holders of the previous entry keep it unchanged. Null leaves the profile
// without an entry.
WorldProfile& WorldProfile::UpdateWorldInfo(std::shared_ptr<WorldInfo> updatedInfo) {
    _info = std::move(updatedInfo);
    return *this;
}

}  // namespace ql
