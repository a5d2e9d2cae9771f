/*
 * Builds and adjusts the listing entries of worlds and of rooms rented inside them. An entry comes
 * from the wire, from separate values, or from just a name and a picture. Copy goes through the
 * constructor with separate values, which leaves the address empty, and then sets the address
 * itself. The RoomAddress constructor that reads a WorldInfo is defined here too, and
 * InjectInstanceId uses it to replace an entry's address.
 */
#include "model/worlds/WorldInfo.h"

#include <utility>

#include "app/localization/LocalizedValue.h"
#include "base/Exceptions.h"
#include "model/users/UserManager.h"
#include "model/worlds/OwnedRoom.h"
#include "model/worlds/WorldTime.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// An absent wire string is null and becomes empty, so for fields read through this helper absent
// and empty look the same afterwards.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// The reference points into the message's buffer and is good only as long as the table is.
const fbs::room::RoomAddress& RequireAddress(const fbs::world::WorldInfo& table) {
    if (!table.room_address())
        throw base::InvalidOperationException("A world listing must carry its room address.");
    return *table.room_address();
}

}  // namespace

WorldInfo::WorldInfo(const fbs::world::WorldInfo& table, UserManager& users) {
    const auto& address = RequireAddress(table);
    _id = Text(address.id());
    _worldName = Text(address.display_name());
    // Rented rooms are listed under their own title; the world keeps its name.
    _name = table.owned_room() ? Text(table.owned_room()->title()) : _worldName;
    _shortDescription = Text(table.short_description());
    _iconUrl = Text(table.icon_url());
    // Read without Text so that an absent thumbnail stays none: LocationThumbnailUrl falls back to
    // the icon only on none, not on an empty string.
    if (table.thumbnail_icon_url())
        _thumbnailIconUrl = table.thumbnail_icon_url()->str();
    _activeUsersCount = static_cast<int32_t>(table.active_users());
    _likesCount = static_cast<int32_t>(table.like_count());
    _dislikesCount = static_cast<int32_t>(table.dislike_count());
    _creationDate = WorldTime::FromUnixSeconds(table.created_at());
    _roomType = address.type();
    _isVersionSupported = table.is_version_supported();
    _hasNewVersion = table.has_new_version();
    _address = std::make_shared<RoomAddress>(address);
    if (table.alternative_address())
        _alternateAddress = std::make_shared<RoomAddress>(*table.alternative_address());
    _activeFriendsCount = static_cast<int32_t>(table.active_friends());
    // The friends keep the server's order. An absent list leaves the vector empty.
    if (const auto* friends = table.top_friends()) {
        _topActiveFriends.reserve(friends->size());
        for (const auto* user : *friends)
            _topActiveFriends.push_back(users.GetUser(*user));
    }
    if (table.owned_room())
        _ownedRoom = std::make_shared<OwnedRoom>(*table.owned_room(), users);
    _boostCount = static_cast<int32_t>(table.num_boosts());
    // The set drops repeated badges, and an absent list leaves it empty.
    if (const auto* badges = table.badges())
        _badges.insert(badges->begin(), badges->end());
    _isFavorited = table.is_favorited();
    _requires18Plus = table.requires_18_plus();
}

// Several neighbouring parameters share a type, such as the three counts of active users, likes
// and dislikes, so a caller that swaps them still compiles.
WorldInfo::WorldInfo(std::string id, std::string name, std::string shortDescription, int32_t activeUsersCount,
                     int32_t likesCount, int32_t dislikesCount, std::string iconUrl,
                     std::optional<std::string> thumbnailIconUrl, base::DateTime creationDate,
                     fbs::room::RoomType roomType, bool isVersionSupported, bool hasNewVersion,
                     std::shared_ptr<RoomAddress> alternateAddress, int32_t activeFriendsCount,
                     Users topActiveFriends, std::shared_ptr<OwnedRoom> ownedRoom, int32_t boostCount,
                     std::set<DirectoryBadge> badges, bool isFavorited, bool requires18Plus)
    : _id(std::move(id)),
      _name(std::move(name)),
      _shortDescription(std::move(shortDescription)),
      _activeUsersCount(activeUsersCount),
      _likesCount(likesCount),
      _dislikesCount(dislikesCount),
      _iconUrl(std::move(iconUrl)),
      _thumbnailIconUrl(std::move(thumbnailIconUrl)),
      _creationDate(creationDate),
      _roomType(roomType),
      _isVersionSupported(isVersionSupported),
      _hasNewVersion(hasNewVersion),
      _alternateAddress(std::move(alternateAddress)),
      _activeFriendsCount(activeFriendsCount),
      _topActiveFriends(std::move(topActiveFriends)),
      _boostCount(boostCount),
      _badges(std::move(badges)),
      _ownedRoom(std::move(ownedRoom)),
      _isFavorited(isFavorited),
      _requires18Plus(requires18Plus) {}

// The rest keeps its defaults: counts of 0, no badges, no owned room, an empty WorldName. With no
// thumbnail set, LocationThumbnailUrl gives the picture passed here.
WorldInfo::WorldInfo(std::string id, std::string name, std::string imageUrl,
                     std::shared_ptr<RoomAddress> address)
    : _id(std::move(id)),
      _name(std::move(name)),
      _iconUrl(std::move(imageUrl)),
      _roomType(fbs::room::RoomType::ThreeD),
      _isVersionSupported(true),
      _address(std::move(address)) {}

// The reference is to a member, so it must not outlive the entry.
const std::string& WorldInfo::LocationThumbnailUrl() const {
    return _thumbnailIconUrl ? *_thumbnailIconUrl : _iconUrl;
}

bool WorldInfo::IsEventRoom() const {
    return _badges.count(DirectoryBadge::Event) > 0;
}

std::optional<std::string> WorldInfo::Language() const {
    if (!_ownedRoom)
        return std::nullopt;
    return _ownedRoom->Language();
}

// Formatted anew at each call, so a count changed by SetLikesCount shows the next time.
std::string WorldInfo::DisplayLikesCount() const {
    return LocalizedValue::Numeric(_likesCount, 0, true).Value;
}

// A count that is given replaces the old one, even when it is 0. With 10 likes and 2 dislikes,
// Copy(11) gives 11 and 2. An entry with icon "big" and thumbnail "small" yields a copy with
// "small" for both, so the full icon is not in the copy.
std::shared_ptr<WorldInfo> WorldInfo::Copy(std::optional<int32_t> likesCount,
                                           std::optional<int32_t> dislikesCount) const {
    auto copy = std::make_shared<WorldInfo>(
        _id, _name, _shortDescription, _activeUsersCount, likesCount.value_or(_likesCount),
        dislikesCount.value_or(_dislikesCount), LocationThumbnailUrl(), _thumbnailIconUrl, _creationDate,
        _roomType, _isVersionSupported, _hasNewVersion, _alternateAddress, _activeFriendsCount,
        _topActiveFriends, _ownedRoom, _boostCount, _badges, _isFavorited, _requires18Plus);
    // Both entries now share one address object. A later InjectInstanceId on either replaces only
    // that entry's pointer and leaves the other's address as it was.
    copy->_address = _address;
    return copy;
}

// Name is what goes in, so for a rented room the address carries the room's title and not the
// world's name.
RoomAddress::RoomAddress(const WorldInfo& world, OptionalString roomId, OptionalString instanceId)
    : RoomAddress(RoomAddressType::RoomId, world.Id(), world.Name(), std::move(roomId), world.RoomType(),
                  std::move(instanceId)) {}

// The new address is made from this entry's id, name and room type, with no room id. Nothing is
// taken over from the old address, which may even be null, and the alternate address stays as it
// is.
WorldInfo& WorldInfo::InjectInstanceId(std::optional<std::string> instanceId) {
    _address = std::make_shared<RoomAddress>(*this, std::nullopt, std::move(instanceId));
    return *this;
}

// Changes this entry only and sends nothing; copies made earlier keep their own flag.
WorldInfo& WorldInfo::UpdateIsFavorite(bool isFavorited) {
    _isFavorited = isFavorited;
    return *this;
}

}  // namespace ql
