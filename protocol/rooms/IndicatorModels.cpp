/*
 * Decides what an indicator over an avatar or a furniture piece shows, and writes indicators to
 * send. On the reading side the place limits which union members count, and separate functions
 * then turn a member into a status, an icon type, a link or a grab state. On the writing side the
 * status writer builds its member first and passes it to the general writer, which refuses a
 * missing one.
 */
#include "protocol/rooms/IndicatorModels.h"

#include <array>
#include <utility>

#include "protocol/FlatBufferCheckException.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"

namespace ql::rooms {

namespace indicator = fbs::room::indicator;
using indicator::AnyIndicatorContent;

bool ReadsIndicatorMember(IndicatorPlace place, AnyIndicatorContent tag) {
    switch (place) {
        case IndicatorPlace::Avatar:
            return tag == AnyIndicatorContent::UserStatusIndicator || tag == AnyIndicatorContent::ActionIndicator;
        case IndicatorPlace::Furniture:
            return tag == AnyIndicatorContent::ActionIndicator || tag == AnyIndicatorContent::UserGrabIndicator;
    }
    // Reached only by a place value outside the enumerators; such a place reads nothing.
    return false;
}

ShownStatus ShownStatusOf(const indicator::Indicator* shown) {
    if (shown == nullptr)
        return ShownStatus::None;
    // The typed getter checks the tag itself, so no other member is read as a status.
    const auto* status = shown->content_as_UserStatusIndicator();
    if (status == nullptr)
        return ShownStatus::None;
    switch (status->type()) {
        case indicator::UserStatusType::Typing:
            return ShownStatus::Typing;
        case indicator::UserStatusType::Idle:
            return ShownStatus::Away;
        case indicator::UserStatusType::Newsfeed:
            return ShownStatus::OnPhone;
        // A status number this client doesn't know can still arrive in a buffer, so it ends here
        // and shows nothing.
        default:
            return ShownStatus::None;
    }
}

flatbuffers::Offset<indicator::Indicator> WriteIndicator(flatbuffers::FlatBufferBuilder& builder,
                                                         AnyIndicatorContent tag, flatbuffers::Offset<void> value) {
    // Checked before the table is started, so a throw leaves no half-built Indicator in the
    // builder.
    if (tag == AnyIndicatorContent::NONE || value.IsNull())
        throw FlatBufferCheckException("An Indicator cannot be built without its Content.");
    return indicator::CreateIndicator(builder, tag, value);
}

flatbuffers::Offset<indicator::Indicator> WriteStatusIndicator(flatbuffers::FlatBufferBuilder& builder,
                                                               indicator::UserStatusType status) {
    const auto value = indicator::CreateUserStatusIndicator(builder, status);
    // Union() drops the value's type, so from here only the tag tells readers what the member is.
    // The two must be changed together.
    return WriteIndicator(builder, AnyIndicatorContent::UserStatusIndicator, value.Union());
}

namespace {

// The size must equal the number of rows. A larger one would compile and fill the rest with empty
// names paired with Gacha, and an empty icon would then match instead of throwing. Some names use
// hyphens and others underscores; keep each spelling as it is.
constexpr std::array<std::pair<std::string_view, ActionIndicatorType>, 17> kActionIcons = {{
    {"indicator-gacha", ActionIndicatorType::Gacha},
    {"indicator-sell", ActionIndicatorType::Sell},
    {"indicator-shop", ActionIndicatorType::Shop},
    {"indicator_exclamation", ActionIndicatorType::Exclamation},
    {"action_claim", ActionIndicatorType::Claim},
    {"indicator-npc", ActionIndicatorType::Npc},
    {"indicator-tipjar", ActionIndicatorType::TipJar},
    {"indicator-design-contest", ActionIndicatorType::DesignContest},
    {"action_style_challenge", ActionIndicatorType::StyleChallenge},
    {"indicator-starter-room-inbox", ActionIndicatorType::StarterRoomInbox},
    {"indicator-starter-room-inbox-small", ActionIndicatorType::StarterRoomInboxSmall},
    {"indicator-starter-room-gifts", ActionIndicatorType::StarterRoomGifts},
    {"indicator-starter-room-gifts-small", ActionIndicatorType::StarterRoomGiftsSmall},
    {"indicator-starter-room-edit-avatar", ActionIndicatorType::StarterRoomEditAvatar},
    {"indicator-starter-room-edit-avatar-small", ActionIndicatorType::StarterRoomEditAvatarSmall},
    {"indicator-starter-room-travel", ActionIndicatorType::StarterRoomTravel},
    {"indicator-starter-room-travel-small", ActionIndicatorType::StarterRoomTravelSmall},
}};

}  // namespace

ActionIndicatorType MatchActionIndicatorType(std::string_view icon) {
    for (const auto& [name, type] : kActionIcons) {
        // Whole names are compared, so "indicator-starter-room-gifts-small" passes over the
        // shorter "indicator-starter-room-gifts" row and matches its own.
        if (name == icon)
            return type;
    }
    throw ProtocolException("Cannot match " + std::string(icon) + " with ActionIndicatorType!");
}

std::string ActionLink(const indicator::ActionIndicator& action, IndicatorPlace place,
                       std::string_view featuredGrabsLink) {
    // An absent link becomes an empty string, which never contains the searched text and so is
    // returned empty for both places.
    const std::string link = action.link() != nullptr ? action.link()->str() : std::string();
    if (place == IndicatorPlace::Furniture && link.find("featured-grabs") != std::string::npos)
        return std::string(featuredGrabsLink);
    return link;
}

// Ownership counts only when both flags are false: an owner who can also spin gets Spin, not
// SetUp.
GrabIndicator ChooseGrabIndicator(const indicator::UserGrabIndicator& grab, bool localUserOwnsPiece) {
    if (grab.can_claim())
        return GrabIndicator::Claim;
    if (grab.can_spin())
        return GrabIndicator::Spin;
    return localUserOwnsPiece ? GrabIndicator::SetUp : GrabIndicator::None;
}

}  // namespace ql::rooms
