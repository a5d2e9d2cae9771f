#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/commands/RoomAddress.h"

namespace fbs::room {
struct ExperienceInvite;
}

namespace ql {

class UserManager;
class UserStatus;

// An invitation into a room or world that a user shared as a link: who
// invited, whether they are still there, and where it leads. Read-only.
class ExperienceInvite {
public:
    // The inviter comes from the manager's cache, updated from the status.
    ExperienceInvite(const fbs::room::ExperienceInvite& invite, UserManager& users);

    const std::string& InviteId() const { return _inviteId; }
    // Null when the invite names no inviter.
    const std::shared_ptr<const UserStatus>& InvitedBy() const { return _invitedBy; }
    bool IsInviterPresent() const { return _isInviterPresent; }
    // None when the invite carries no address.
    const std::optional<RoomAddress>& Address() const { return _address; }

private:
    std::string _inviteId;
    std::shared_ptr<const UserStatus> _invitedBy;
    bool _isInviterPresent = false;
    std::optional<RoomAddress> _address;
};

}  // namespace ql
