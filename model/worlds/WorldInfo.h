#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "app/commands/RoomAddress.h"
#include "model/worlds/ILocationInfo.h"

namespace fbs::room::directory {
enum class DirectoryBadge : uint8_t;
}  // namespace fbs::room::directory

namespace fbs::world {
struct WorldInfo;
}  // namespace fbs::world

namespace ql {

class OwnedRoom;
class UserManager;

// The listing entry of a user-made 3D world, or of a room rented inside one
// (then OwnedRoom is set and Name is the room's title). Built once from the
// wire and handed to screens; the users it names are the user manager's
// shared objects.
class WorldInfo final : public ILocationInfo {
public:
    using DirectoryBadge = fbs::room::directory::DirectoryBadge;
    using Users = std::vector<std::shared_ptr<User>>;

    // Throws InvalidOperationException when the table has no room address:
    // an entry without an id could be shown but never joined; and when its
    // owned room has no access (see OwnedRoom).
    WorldInfo(const fbs::world::WorldInfo& table, UserManager& users);
    // Every value but Address and WorldName, which stay empty.
    WorldInfo(std::string id, std::string name, std::string shortDescription, int32_t activeUsersCount,
              int32_t likesCount, int32_t dislikesCount, std::string iconUrl,
              std::optional<std::string> thumbnailIconUrl, base::DateTime creationDate,
              fbs::room::RoomType roomType, bool isVersionSupported, bool hasNewVersion,
              std::shared_ptr<RoomAddress> alternateAddress, int32_t activeFriendsCount,
              Users topActiveFriends, std::shared_ptr<OwnedRoom> ownedRoom, int32_t boostCount,
              std::set<DirectoryBadge> badges, bool isFavorited, bool requires18Plus);
    // A supported 3D world known only by its name and picture.
    WorldInfo(std::string id, std::string name, std::string imageUrl, std::shared_ptr<RoomAddress> address);

    const std::string& Id() const { return _id; }
    const std::string& Name() const override { return _name; }
    const std::string& WorldName() const { return _worldName; }
    const std::string& ShortDescription() const { return _shortDescription; }
    int32_t ActiveUsersCount() const override { return _activeUsersCount; }
    int32_t LikesCount() const { return _likesCount; }
    void SetLikesCount(int32_t value) { _likesCount = value; }
    int32_t DislikesCount() const { return _dislikesCount; }
    void SetDislikesCount(int32_t value) { _dislikesCount = value; }
    const std::string& IconUrl() const { return _iconUrl; }
    // None when the world has no small icon.
    const std::optional<std::string>& ThumbnailIconUrl() const { return _thumbnailIconUrl; }
    const base::DateTime& CreationDate() const { return _creationDate; }
    fbs::room::RoomType RoomType() const { return _roomType; }
    void SetRoomType(fbs::room::RoomType value) { _roomType = value; }
    bool IsVersionSupported() const { return _isVersionSupported; }
    bool HasNewVersion() const { return _hasNewVersion; }
    const std::shared_ptr<RoomAddress>& Address() const override { return _address; }
    void SetAddress(std::shared_ptr<RoomAddress> value) { _address = std::move(value); }
    // The development build's address, when the server offers one.
    const std::shared_ptr<RoomAddress>& AlternateAddress() const { return _alternateAddress; }
    int32_t ActiveFriendsCount() const override { return _activeFriendsCount; }
    const Users& TopActiveFriends() const override { return _topActiveFriends; }
    int32_t BoostCount() const override { return _boostCount; }
    const std::set<DirectoryBadge>& Badges() const { return _badges; }
    // Set when the entry is a room rented inside the world.
    const std::shared_ptr<OwnedRoom>& GetOwnedRoom() const { return _ownedRoom; }
    bool IsFavorited() const { return _isFavorited; }
    void SetIsFavorited(bool value) { _isFavorited = value; }
    bool Requires18Plus() const { return _requires18Plus; }
    void SetRequires18Plus(bool value) { _requires18Plus = value; }

    // The small icon when there is one, else the full one.
    const std::string& LocationThumbnailUrl() const override;
    bool IsVoiceChatEnabled() const override { return false; }
    bool IsEventRoom() const override;
    // The rented room's language; none for a world itself.
    std::optional<std::string> Language() const;
    int32_t TotalVotes() const { return _likesCount + _dislikesCount; }
    // "1.2K", "3M": the likes as the directory cells show them.
    std::string DisplayLikesCount() const;

    // A new entry with the same values, the thumbnail as its icon and the
    // very address object of this one; WorldName is not carried over.
    std::shared_ptr<WorldInfo> Copy(std::optional<int32_t> likesCount = std::nullopt,
                                    std::optional<int32_t> dislikesCount = std::nullopt) const;
    // Points Address at the given instance of this world; returns this entry.
    WorldInfo& InjectInstanceId(std::optional<std::string> instanceId);
    WorldInfo& UpdateIsFavorite(bool isFavorited);

private:
    std::string _id;
    std::string _name;
    std::string _worldName;
    std::string _shortDescription;
    int32_t _activeUsersCount = 0;
    int32_t _likesCount = 0;
    int32_t _dislikesCount = 0;
    std::string _iconUrl;
    std::optional<std::string> _thumbnailIconUrl;
    base::DateTime _creationDate;
    fbs::room::RoomType _roomType{};
    bool _isVersionSupported = false;
    bool _hasNewVersion = false;
    std::shared_ptr<RoomAddress> _address;
    std::shared_ptr<RoomAddress> _alternateAddress;
    int32_t _activeFriendsCount = 0;
    Users _topActiveFriends;
    int32_t _boostCount = 0;
    std::set<DirectoryBadge> _badges;
    std::shared_ptr<OwnedRoom> _ownedRoom;
    bool _isFavorited = false;
    bool _requires18Plus = false;
};

}  // namespace ql
