/*
 * Keeps the current room in one shared pointer and passes the user layer's questions on to it,
 * answering none or null while it is empty. User's moderation check is defined here too, since it
 * needs the user's avatar in that room.
 */
#include "model/users/CurrentRoom.h"

#include "model/users/User.h"

namespace ql {

namespace {

std::shared_ptr<ICurrentRoom>& Installed() {
    static std::shared_ptr<ICurrentRoom> room;
    return room;
}

}  // namespace

void CurrentRoom::Set(std::shared_ptr<ICurrentRoom> room) {
    Installed() = std::move(room);
}

const std::shared_ptr<ICurrentRoom>& CurrentRoom::Get() {
    return Installed();
}

std::optional<RoomAddress> CurrentRoom::CurrentAddress() {
    const auto& room = Installed();
    return room ? std::optional<RoomAddress>(room->Address()) : std::nullopt;
}

std::optional<std::string> CurrentRoom::InstanceId() {
    const auto& room = Installed();
    return room ? std::optional<std::string>(room->InstanceId()) : std::nullopt;
}

std::shared_ptr<const IRoomAvatar> CurrentRoom::TryGetAvatar(const User& user) {
    const auto& room = Installed();
    return room ? room->FindAvatar(user.Id()) : nullptr;
}

// A null room answers false even for a user with the mod privilege. The avatar is looked up in the
// installed room; the other questions go to the room passed in.
bool User::CanModerate(const ICurrentRoom* room) const {
    if (!room)
        return false;
    if (const auto avatar = CurrentRoom::TryGetAvatar(*this); avatar && room->IsModerator(*avatar))
        return true;
    // The room's CanModerate speaks for the local user, hence the IsLocal guard.
    if (IsLocal() && (room->OwnerId() == _id || room->CanModerate()))
        return true;
    return HasModPrivilege();
}

}  // namespace ql
