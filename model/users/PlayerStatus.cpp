/*
 * Translates PlayerStatus to and from the two protocol enumerations, the room's UserStatusType and
 * the game's IndicatorStatus. The four functions share no state and do not call one another.
 * Values without a counterpart become None or Unknown, and ToUserStatusType alone throws, for a
 * number outside the enumeration.
 */
#include "model/users/PlayerStatus.h"

#include <string>

#include "base/Exceptions.h"
#include "protocol/Game_generated.h"
#include "protocol/Models_generated.h"

namespace ql {

using fbs::game::IndicatorStatus;
using fbs::room::indicator::UserStatusType;

// The switch has no default, so a number that is no enumerator, such as 9 cast from an integer,
// falls through to the throw below. Voice goes out as Unknown, which ToAvatarStatus reads back as
// None.
UserStatusType PlayerStatusExtensions::ToUserStatusType(PlayerStatus status) {
    switch (status) {
        case PlayerStatus::None:
        case PlayerStatus::Voice:
            return UserStatusType::Unknown;
        case PlayerStatus::Typing:
            return UserStatusType::Typing;
        case PlayerStatus::AFK:
            return UserStatusType::Idle;
        case PlayerStatus::OnPhone:
            return UserStatusType::Newsfeed;
    }
    throw base::NotImplementedException("PlayerStatus of '" + std::to_string(static_cast<int32_t>(status)) +
                                        "' has no conversion to `UserStatusType`");
}

PlayerStatus PlayerStatusExtensions::ToAvatarStatus(UserStatusType status) {
    switch (status) {
        case UserStatusType::Typing:
            return PlayerStatus::Typing;
        case UserStatusType::Idle:
            return PlayerStatus::AFK;
        case UserStatusType::Newsfeed:
            return PlayerStatus::OnPhone;
        default:
            return PlayerStatus::None;
    }
}

PlayerStatus PlayerStatusExtensions::ToPlayerStatus(IndicatorStatus status) {
    return status == IndicatorStatus::Typing ? PlayerStatus::Typing : PlayerStatus::None;
}

IndicatorStatus PlayerStatusExtensions::ToIndicatorStatus(PlayerStatus status) {
    return status == PlayerStatus::Typing ? IndicatorStatus::Typing : IndicatorStatus::None;
}

}  // namespace ql
