#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fbs::room::indicator {
struct Indicator;
struct ActionIndicator;
struct UserGrabIndicator;
enum class AnyIndicatorContent : uint8_t;
enum class UserStatusType : uint8_t;
}  // namespace fbs::room::indicator

namespace ql::rooms {

// Where an indicator floats: each place reads only some members.
enum class IndicatorPlace { Avatar, Furniture };

// Whether `place` reads member `tag`: avatars the user status and the
// action icon, furniture the action icon and the user-made grab. Any other
// member leaves the avatar or piece without an indicator.
bool ReadsIndicatorMember(IndicatorPlace place, fbs::room::indicator::AnyIndicatorContent tag);

enum class ShownStatus { None, Typing, Away, OnPhone };

// The status shown over an avatar: Typing, Idle and Newsfeed; any other
// status type, another member or no indicator shows none.
ShownStatus ShownStatusOf(const fbs::room::indicator::Indicator* indicator);

// Throws FlatBufferCheckException when the value is missing: an indicator
// is never built without it.
flatbuffers::Offset<fbs::room::indicator::Indicator> WriteIndicator(
    flatbuffers::FlatBufferBuilder& builder, fbs::room::indicator::AnyIndicatorContent tag,
    flatbuffers::Offset<void> value);

// The client's own status, the only indicator it sends.
flatbuffers::Offset<fbs::room::indicator::Indicator> WriteStatusIndicator(
    flatbuffers::FlatBufferBuilder& builder, fbs::room::indicator::UserStatusType status);

// The kinds of action icon, one per icon name the client knows.
enum class ActionIndicatorType {
    Gacha,
    Sell,
    Shop,
    Exclamation,
    Claim,
    Npc,
    TipJar,
    DesignContest,
    StyleChallenge,
    StarterRoomInbox,
    StarterRoomInboxSmall,
    StarterRoomGifts,
    StarterRoomGiftsSmall,
    StarterRoomEditAvatar,
    StarterRoomEditAvatarSmall,
    StarterRoomTravel,
    StarterRoomTravelSmall,
};

// Names compare exactly, case included. An unknown or absent icon throws
// ProtocolException "Cannot match <name> with ActionIndicatorType!".
ActionIndicatorType MatchActionIndicatorType(std::string_view icon);

// The link a tap opens: on a furniture piece a link that contains
// "featured-grabs" becomes the client's own featured-grabs link; on an
// avatar it stays as sent.
std::string ActionLink(const fbs::room::indicator::ActionIndicator& action, IndicatorPlace place,
                       std::string_view featuredGrabsLink);

enum class GrabIndicator { None, Claim, Spin, SetUp };

// Claim when the user can claim, else spin when they can spin, else set-up
// for the piece's owner, else none.
GrabIndicator ChooseGrabIndicator(const fbs::room::indicator::UserGrabIndicator& grab, bool localUserOwnsPiece);

}  // namespace ql::rooms
