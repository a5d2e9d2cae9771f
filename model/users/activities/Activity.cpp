/*
 * Builds one activity row from its wire table and makes altered copies of it. The constructor
 * resolves the user through the user manager and turns each optional table that is present into
 * its own object. Later changes go through Updated, which leaves the original untouched, so
 * holders of the old row keep a consistent view.
 */
#include "model/users/activities/Activity.h"

#include <utility>

#include "core/content/ObjectId.h"
#include "model/users/UserManager.h"
#include "model/users/activities/ActivityMetadata.h"
#include "model/worlds/WorldInfo.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// The creation second of the id, on the local clock.
base::DateTime TimeOf(const flatbuffers::String* id) {
    // An absent id is passed on as nullopt, so Parse alone decides how a bad id fails.
    const auto parsed =
        ObjectId::Parse(id ? std::optional<std::string_view>(id->string_view()) : std::nullopt);
    return base::DateTime::FromTimePoint(parsed.CreationTime(), base::DateTimeKind::Utc).ToLocalTime();
}

}  // namespace

Activity::Activity(const fbs::user::Activity& table, UserManager& users)
    : _id(table.id() ? table.id()->str() : std::string()),
      _user(users.GetUser(table.user())),
      _activityType(table.type()),
      _time(TimeOf(table.id())),
      _isFollower(table.is_follower()),
      _isFollowing(table.is_following()) {
    if (const auto* comment = table.comment(); comment && comment->content())
        _comment = comment->content()->str();
    if (const auto* grab = table.grab_metadata())
        _grabMetadata = std::make_shared<ActivityGrabMetadata>(*grab);
    // Built without a null check, unlike its neighbours: the metadata class accepts null and
    // becomes empty, which keeps this pointer set for every activity.
    _marketplaceListingsMetadata = std::make_shared<MarketplaceListingsMetadata>(table.expired_listings_metadata());
    if (const auto* world = table.world())
        _world = std::make_shared<WorldInfo>(*world, users);
    if (const auto* contact = table.contact_found_metadata())
        _contactFoundMetadata = std::make_shared<ActivityContactFoundMetadata>(contact, users);
    if (const auto* drop = table.drop_notification_metadata())
        _dropMetadata = std::make_shared<ActivityDropMetadata>(*drop);
    if (const auto* deeplink = table.deeplink_metadata())
        _deeplinkMetadata = std::make_shared<DeeplinkActivityMetadata>(*deeplink);
}

std::shared_ptr<const Activity> Activity::Updated(std::optional<bool> isFollower, std::optional<bool> isFollowing,
                                                  std::optional<ActivityType> activityType) const {
    // The copy constructor is private, so make_shared could not reach it. The copy is shallow:
    // both rows share the same user, world and metadata objects.
    std::shared_ptr<Activity> copy(new Activity(*this));
    // This tests whether a value was given, not the value: false clears the flag, nullopt keeps
    // it.
    if (isFollower)
        copy->_isFollower = *isFollower;
    if (isFollowing)
        copy->_isFollowing = *isFollowing;
    if (activityType)
        copy->_activityType = *activityType;
    return copy;
}

}  // namespace ql
