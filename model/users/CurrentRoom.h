#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/text/UserNameBadge.h"
#include "model/rooms/RoomAddress.h"

namespace ql {

class User;

// One avatar of the current room as the user layer sees it: the room, not
// the user, knows who owns the room and whom it counts as a moderator, so
// the badges of an avatar in the room are the room's answer.
class IRoomAvatar {
public:
    virtual ~IRoomAvatar() = default;

    virtual std::shared_ptr<ql::User> User() const = 0;
    virtual bool IsBot() const = 0;
    // Bot, Owner, Moderator or the user's own name badge.
    virtual UserNameBadge NameBadge() const = 0;
    // QL+ for a subscriber who does not hide it, else Bot, Owner or the
    // user's own name badge.
    virtual UserNameBadge GetProfileNameBadge(bool hideSubscriptionStatus) const = 0;
};

// The questions the user layer asks of the room the user is in. The room
// scene, which sits above this layer, implements it and installs it while a
// room is loaded.
class ICurrentRoom {
public:
    virtual ~ICurrentRoom() = default;

    virtual const RoomAddress& Address() const = 0;
    // The id the server's room events carry: a world's instance id, else the
    // room's id.
    virtual std::string InstanceId() const = 0;
    virtual std::shared_ptr<const IRoomAvatar> FindAvatar(const std::string& userId) const = 0;
    virtual std::optional<std::string> OwnerId() const = 0;
    virtual bool IsModerator(const IRoomAvatar& avatar) const = 0;
    // Whether the local user may moderate this room.
    virtual bool CanModerate() const = 0;
};

// The room the user is in; none until the room scene installs one, so every
// question answers "no room" before that. Main thread only.
class CurrentRoom {
public:
    static void Set(std::shared_ptr<ICurrentRoom> room);
    static const std::shared_ptr<ICurrentRoom>& Get();

    static std::optional<RoomAddress> CurrentAddress();
    static std::optional<std::string> InstanceId();
    // The user's avatar in the current room; none without a room or when the
    // user has no avatar there.
    static std::shared_ptr<const IRoomAvatar> TryGetAvatar(const User& user);
};

}  // namespace ql
