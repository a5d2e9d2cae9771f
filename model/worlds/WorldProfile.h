#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace fbs::world {
struct WorldProfile;
enum class LikeStatus : uint8_t;
}  // namespace fbs::world

namespace ql {

class User;
class UserManager;
class WorldInfo;

// Everything the world profile screen shows of one world: its listing
// entry, owner, pictures and the local user's own standing (follow, rating,
// review, time spent).
class WorldProfile {
public:
    using LikeStatus = fbs::world::LikeStatus;
    using Users = std::vector<std::shared_ptr<User>>;

    WorldProfile(const fbs::world::WorldProfile& table, UserManager& users);
    // No active friends, tags or last update; every other field at its default.
    WorldProfile(std::shared_ptr<WorldInfo> info, std::string description, std::shared_ptr<User> owner,
                 std::vector<std::string> imageUrls, int32_t totalVisits, int32_t followerCount,
                 bool isFollowed, LikeStatus likeStatus, std::string reviewId,
                 std::chrono::seconds timeSpent);

    // None when the table had no entry.
    const std::shared_ptr<WorldInfo>& Info() const { return _info; }
    void SetInfo(std::shared_ptr<WorldInfo> value) { _info = std::move(value); }
    const std::string& Description() const { return _description; }
    const std::shared_ptr<User>& Owner() const { return _owner; }
    const std::vector<std::string>& ImageUrls() const { return _imageUrls; }
    const std::vector<std::string>& Tags() const { return _tags; }
    int32_t TotalVisits() const { return _totalVisits; }
    int32_t FollowerCount() const { return _followerCount; }
    bool IsFollowed() const { return _isFollowed; }
    LikeStatus GetLikeStatus() const { return _likeStatus; }
    void SetLikeStatus(LikeStatus value) { _likeStatus = value; }
    const Users& ActiveFriends() const { return _activeFriends; }
    const std::optional<base::DateTime>& LastUpdate() const { return _lastUpdate; }
    // The id of the local user's review post; empty when there is none.
    const std::string& ReviewId() const { return _reviewId; }
    void SetReviewId(std::string value) { _reviewId = std::move(value); }
    std::chrono::seconds TimeSpent() const { return _timeSpent; }
    const std::string& DescriptionLanguage() const { return _descriptionLanguage; }
    bool CanInstantiate() const { return _canInstantiate; }
    // Gold to rent or renew a room in this world.
    int32_t OwnedRoomPrice() const { return _ownedRoomPrice; }
    int32_t OwnedRoomLimit() const { return _ownedRoomLimit; }
    int32_t OwnedRoomPlayerLimit() const { return _ownedRoomPlayerLimit; }
    bool IsArchived() const { return _isArchived; }

    // What the profile screen swaps in after following, rating or the first
    // load. It goes through the values constructor, so the copy drops the
    // active friends, tags, last update, description language and the
    // owned-room terms; a screen that needs those reloads the profile.
    std::shared_ptr<WorldProfile> Copy(std::optional<bool> isFollowed = std::nullopt,
                                       std::optional<LikeStatus> likeStatus = std::nullopt,
                                       std::optional<int32_t> likesCount = std::nullopt,
                                       std::optional<int32_t> dislikesCount = std::nullopt,
                                       std::optional<int32_t> followerCount = std::nullopt,
                                       std::optional<std::string> reviewId = std::nullopt,
                                       std::optional<std::chrono::seconds> timeSpent = std::nullopt) const;
    WorldProfile& InjectInstanceId(std::optional<std::string> instanceId);
    WorldProfile& UpdateWorldInfo(std::shared_ptr<WorldInfo> updatedInfo);

private:
    std::shared_ptr<WorldInfo> _info;
    std::string _description;
    std::shared_ptr<User> _owner;
    std::vector<std::string> _imageUrls;
    std::vector<std::string> _tags;
    int32_t _totalVisits = 0;
    int32_t _followerCount = 0;
    bool _isFollowed = false;
    LikeStatus _likeStatus{};
    Users _activeFriends;
    std::optional<base::DateTime> _lastUpdate;
    std::string _reviewId;
    std::chrono::seconds _timeSpent{0};
    std::string _descriptionLanguage;
    bool _canInstantiate = false;
    int32_t _ownedRoomPrice = 0;
    int32_t _ownedRoomLimit = 0;
    int32_t _ownedRoomPlayerLimit = 0;
    bool _isArchived = false;
};

}  // namespace ql
