#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"

namespace fbs::user {
struct Activity;
enum class ActivityType : int8_t;
}  // namespace fbs::user

namespace ql {

class ActivityContactFoundMetadata;
class ActivityDropMetadata;
class ActivityGrabMetadata;
class DeeplinkActivityMetadata;
class MarketplaceListingsMetadata;
class Post;
class User;
class UserManager;
class WorldInfo;

using ActivityType = fbs::user::ActivityType;

// One row of the activity tab: something that happened around the
// signed-in user. Which optional parts are set depends on the kind; absent
// wire tables leave them none, except the listings metadata, which is
// always there. A snapshot of one answer, read-only once built; the users
// it names are the user manager's shared objects, so their later changes
// show through.
class Activity {
public:
    // Throws when the id is not an ObjectId's text (the time comes from
    // it), when a world it names has no room address or when a contact it
    // names has no user status.
    Activity(const fbs::user::Activity& table, UserManager& users);

    const std::string& Id() const { return _id; }
    // Who caused it; none when the server named nobody.
    const std::shared_ptr<User>& GetUser() const { return _user; }
    ActivityType GetActivityType() const { return _activityType; }
    // The text of the attached comment.
    const std::optional<std::string>& Comment() const { return _comment; }
    // When it happened, on the local clock: the creation second in the id,
    // so the device's clock does not move it.
    const base::DateTime& Time() const { return _time; }
    const std::shared_ptr<const ActivityGrabMetadata>& GrabMetadata() const { return _grabMetadata; }
    // None until the feed's posts are modelled on the client.
    const std::shared_ptr<Post>& GetPost() const { return _post; }
    // The activity's user follows the local user.
    bool IsFollower() const { return _isFollower; }
    // The local user follows the activity's user.
    bool IsFollowing() const { return _isFollowing; }
    // Never null.
    const std::shared_ptr<const MarketplaceListingsMetadata>& GetMarketplaceListingsMetadata() const {
        return _marketplaceListingsMetadata;
    }
    const std::shared_ptr<const ActivityContactFoundMetadata>& ContactFoundMetadata() const {
        return _contactFoundMetadata;
    }
    // The world or rented room concerned.
    const std::shared_ptr<WorldInfo>& World() const { return _world; }
    const std::shared_ptr<const ActivityDropMetadata>& DropMetadata() const { return _dropMetadata; }
    const std::shared_ptr<const DeeplinkActivityMetadata>& DeeplinkMetadata() const { return _deeplinkMetadata; }

    // Rows of the activity list are never pinned entries.
    bool IsPinned() const { return false; }

    // A new activity with the given values and every other part the same
    // objects and values as this one, which stays as it is; the list swaps
    // it in after a follow change from a row.
    std::shared_ptr<const Activity> Updated(std::optional<bool> isFollower = std::nullopt,
                                            std::optional<bool> isFollowing = std::nullopt,
                                            std::optional<ActivityType> activityType = std::nullopt) const;

private:
    Activity(const Activity&) = default;
    Activity& operator=(const Activity&) = delete;

    std::string _id;
    std::shared_ptr<User> _user;
    ActivityType _activityType{};
    std::optional<std::string> _comment;
    base::DateTime _time;
    std::shared_ptr<const ActivityGrabMetadata> _grabMetadata;
    std::shared_ptr<Post> _post;
    bool _isFollower = false;
    bool _isFollowing = false;
    std::shared_ptr<const MarketplaceListingsMetadata> _marketplaceListingsMetadata;
    std::shared_ptr<const ActivityContactFoundMetadata> _contactFoundMetadata;
    std::shared_ptr<WorldInfo> _world;
    std::shared_ptr<const ActivityDropMetadata> _dropMetadata;
    std::shared_ptr<const DeeplinkActivityMetadata> _deeplinkMetadata;
};

}  // namespace ql
