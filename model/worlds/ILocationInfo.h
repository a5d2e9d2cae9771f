#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ql {

class RoomAddress;
class User;

// What a directory cell shows of a place, whether a world or a 2D room.
class ILocationInfo {
public:
    virtual ~ILocationInfo() = default;

    virtual const std::string& Name() const = 0;
    virtual const std::string& LocationThumbnailUrl() const = 0;
    virtual int32_t ActiveUsersCount() const = 0;
    // None when the place has no address yet.
    virtual const std::shared_ptr<RoomAddress>& Address() const = 0;
    virtual int32_t ActiveFriendsCount() const = 0;
    virtual const std::vector<std::shared_ptr<User>>& TopActiveFriends() const = 0;
    virtual bool IsVoiceChatEnabled() const = 0;
    virtual int32_t BoostCount() const = 0;
    virtual bool IsEventRoom() const = 0;
};

}  // namespace ql
