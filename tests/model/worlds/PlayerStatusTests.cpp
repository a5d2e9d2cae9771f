// The avatar status indicator across the 2D room service and the world game
// server, each of which knows only part of the client's statuses.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "model/users/PlayerStatus.h"
#include "protocol/Game_generated.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using fbs::game::IndicatorStatus;
using fbs::room::indicator::UserStatusType;
using X = PlayerStatusExtensions;

// Turns the client's statuses into the room service's indicators, the first of four conversions
// checked here. None and Voice both become Unknown, so the mapping cannot be fully undone. AFK and
// OnPhone go out under other names, as Idle and Newsfeed.
TEST(PlayerStatusTest, EachStatusGoesOutToTheRoomServiceAsItsIndicator) {
    const std::vector<std::pair<PlayerStatus, UserStatusType>> cases = {
        {PlayerStatus::None, UserStatusType::Unknown},     {PlayerStatus::Typing, UserStatusType::Typing},
        {PlayerStatus::Voice, UserStatusType::Unknown},    {PlayerStatus::AFK, UserStatusType::Idle},
        {PlayerStatus::OnPhone, UserStatusType::Newsfeed},
    };
    for (const auto& [status, expected] : cases)
        EXPECT_EQ(X::ToUserStatusType(status), expected) << static_cast<int>(status);
}

// The way back is lenient: an indicator with no counterpart, or a number such as 200 that is not
// in the table, gives None and does not throw. A newer server can therefore send values this
// client does not know.
TEST(PlayerStatusTest, RoomIndicatorsWithoutAnAvatarStatusShowAsNone) {
    const std::vector<std::pair<UserStatusType, PlayerStatus>> cases = {
        {UserStatusType::Unknown, PlayerStatus::None},
        {UserStatusType::Typing, PlayerStatus::Typing},
        {UserStatusType::Shopping, PlayerStatus::None},
        {UserStatusType::Idle, PlayerStatus::AFK},
        {UserStatusType::Grab, PlayerStatus::None},
        {UserStatusType::Closet, PlayerStatus::None},
        {UserStatusType::Newsfeed, PlayerStatus::OnPhone},
        {UserStatusType::Building, PlayerStatus::None},
        {UserStatusType::Inbox, PlayerStatus::None},
        {UserStatusType::Setting, PlayerStatus::None},
        {static_cast<UserStatusType>(200), PlayerStatus::None},
    };
    for (const auto& [indicator, expected] : cases)
        EXPECT_EQ(X::ToAvatarStatus(indicator), expected) << static_cast<int>(indicator);
}

// Chains both conversions. AFK becomes Idle and then AFK again, while Voice becomes Unknown and
// comes back as None.
TEST(PlayerStatusTest, ARoundTripThroughTheRoomServiceLosesOnlyVoice) {
    const std::vector<std::pair<PlayerStatus, PlayerStatus>> cases = {
        {PlayerStatus::None, PlayerStatus::None},       {PlayerStatus::Typing, PlayerStatus::Typing},
        {PlayerStatus::Voice, PlayerStatus::None},      {PlayerStatus::AFK, PlayerStatus::AFK},
        {PlayerStatus::OnPhone, PlayerStatus::OnPhone},
    };
    for (const auto& [status, back] : cases)
        EXPECT_EQ(X::ToAvatarStatus(X::ToUserStatusType(status)), back) << static_cast<int>(status);
}

// Here AFK and OnPhone are lost as well, although the room service keeps them, so a status must
// not be expected to look the same over both servers.
TEST(PlayerStatusTest, OverTheWorldServerOnlyTypingSurvives) {
    const std::vector<std::pair<PlayerStatus, IndicatorStatus>> out = {
        {PlayerStatus::None, IndicatorStatus::None},    {PlayerStatus::Typing, IndicatorStatus::Typing},
        {PlayerStatus::Voice, IndicatorStatus::None},   {PlayerStatus::AFK, IndicatorStatus::None},
        {PlayerStatus::OnPhone, IndicatorStatus::None},
    };
    for (const auto& [status, expected] : out)
        EXPECT_EQ(X::ToIndicatorStatus(status), expected) << static_cast<int>(status);

    // Incoming numbers outside the two named values, here 2 and -1, are read as None.
    const std::vector<std::pair<IndicatorStatus, PlayerStatus>> in = {
        {IndicatorStatus::None, PlayerStatus::None},
        {IndicatorStatus::Typing, PlayerStatus::Typing},
        {static_cast<IndicatorStatus>(2), PlayerStatus::None},
        {static_cast<IndicatorStatus>(-1), PlayerStatus::None},
    };
    for (const auto& [indicator, expected] : in)
        EXPECT_EQ(X::ToPlayerStatus(indicator), expected) << static_cast<int>(indicator);
}

// Outgoing conversion is strict where the incoming one is lenient: a number that is no status of
// ours throws instead of being sent as Unknown.
TEST(PlayerStatusTest, AStatusOutsideTheEnumerationHasNoRoomIndicator) {
    for (const int value : {5, -1, 1000}) {
        try {
            X::ToUserStatusType(static_cast<PlayerStatus>(value));
            // Reached only if the conversion returned. The value is printed because the three
            // share one loop.
            ADD_FAILURE() << value << " converted";
        } catch (const base::NotImplementedException& e) {
            // The message carries the number itself, so 5 reads "PlayerStatus of '5'". Rewording
            // it in the converter breaks this comparison.
            EXPECT_EQ(e.Message(), "PlayerStatus of '" + std::to_string(value) +
                                       "' has no conversion to `UserStatusType`");
        }
    }
}

}  // namespace
}  // namespace ql
