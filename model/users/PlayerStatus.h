#pragma once

#include <cstdint>

namespace fbs::game {
enum class IndicatorStatus : int32_t;
}  // namespace fbs::game

namespace fbs::room::indicator {
enum class UserStatusType : uint8_t;
}  // namespace fbs::room::indicator

namespace ql {

// The indicator an avatar shows above its head, as the client keeps it.
enum class PlayerStatus : int32_t {
    None = 0,
    Typing = 1,
    Voice = 2,
    AFK = 3,
    OnPhone = 4,
};

// The 2D room service and the world game server each name these statuses in
// their own vocabulary; neither knows all of ours, so a round trip can lose
// a status (voice has no room indicator, the world server knows only typing).
class PlayerStatusExtensions {
public:
    // A value outside the enumeration throws NotImplementedException.
    static fbs::room::indicator::UserStatusType ToUserStatusType(PlayerStatus status);
    static PlayerStatus ToAvatarStatus(fbs::room::indicator::UserStatusType status);
    static PlayerStatus ToPlayerStatus(fbs::game::IndicatorStatus status);
    static fbs::game::IndicatorStatus ToIndicatorStatus(PlayerStatus status);
};

}  // namespace ql
