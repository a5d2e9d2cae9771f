/*
 * Reads an invite from its FlatBuffers table; a pointer field that is absent there leaves its
 * member empty, null or unset.
 */
#include "model/users/ExperienceInvite.h"

#include "model/users/UserStatus.h"
#include "protocol/Models_generated.h"

namespace ql {

ExperienceInvite::ExperienceInvite(const fbs::room::ExperienceInvite& invite, UserManager& users)
    : _isInviterPresent(invite.is_inviter_present()) {
    if (invite.invite_id())
        _inviteId = invite.invite_id()->str();
    if (invite.invited_by())
        _invitedBy = std::make_shared<const UserStatus>(*invite.invited_by(), users);
    if (invite.address())
        _address.emplace(*invite.address());
}

}  // namespace ql
