/*
 * Maps protocol enums to what the client shows or plays: localized words, post groups and
 * animation names. The functions are stateless and differ in how they treat a value they do not
 * list: the directory category throws, the access policy falls back to a general text and the
 * reaction yields a null pointer. The post groups compare numeric values instead of listing cases.
 */
#include "app/utils/ModelExtensions.h"

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "protocol/Models_generated.h"
#include "protocol/Room_generated.h"

namespace ql {

std::string DirectoryExtensions::DisplayName(fbs::room::directory::DirectoryRoomCategory category) {
    using C = fbs::room::directory::DirectoryRoomCategory;
    switch (category) {
        case C::Chat:
            return Strings::category_chat.ToString();
        case C::Games:
            return Strings::category_games.ToString();
        case C::Trade:
            return Strings::category_trade.ToString();
        case C::Other:
            return Strings::category_other.ToString();
    }
    // No default case stands above, so a category outside the four ends here rather than being
    // shown under a wrong name.
    throw base::ArgumentOutOfRangeException(base::Parameter{"category"});
}

std::string ModelExtensions::ToDisplayName(fbs::room::AccessPolicy policy) {
    using P = fbs::room::AccessPolicy;
    switch (policy) {
        case P::Everyone:
            return Strings::everyone.ToString();
        case P::OnlyMe:
            return Strings::only_me.ToString();
        case P::CrewOnly:
            return Strings::only_my_crew.ToString();
        case P::VipOnly:
            return Strings::only_vips.ToString();
        case P::MyTeleportsOnly:
            return Strings::only_my_teleports.ToString();
        case P::CrewTeleportsOnly:
            return Strings::only_crew_teleports.ToString();
        case P::ModsAndDesignersOnly:
            return Strings::only_room_mods_and_designers.ToString();
        case P::MandatoryOutfit:
            return Strings::mandatory_outfit.ToString();
        case P::InviteOnly:
            return Strings::only_by_invitation.ToString();
        default:
            // Unlike an unlisted room category, an unlisted policy is still displayable, so a
            // screen showing it does not fail.
            return Strings::not_available.ToString();
    }
}

std::string ModelExtensions::ToDisplayName(bool value) {
    return value ? Strings::yes.ToString() : Strings::no.ToString();
}

bool PostTypeExtensions::IsUserType(fbs::feed::PostType type) {
    // Depends on the numeric order of the protocol enum: whatever is numbered below MarketAd
    // counts as a user's post, so a value added on either side is classified by its number alone.
    return static_cast<uint8_t>(type) < static_cast<uint8_t>(fbs::feed::PostType::MarketAd);
}

bool PostTypeExtensions::IsMediaType(fbs::feed::PostType type) {
    const auto value = static_cast<uint8_t>(type);
    // Both ends are included, and a type numbered between Photo and InApp counts as media without
    // being named here.
    return value >= static_cast<uint8_t>(fbs::feed::PostType::Photo) &&
           value <= static_cast<uint8_t>(fbs::feed::PostType::InApp);
}

// The result is a literal that needs no freeing; callers must test for nullptr before using it as
// a name.
const char* ReactionTypeExtensions::ToAnimationName(fbs::networking::socket::room::ReactionType type) {
    using R = fbs::networking::socket::room::ReactionType;
    switch (type) {
        case R::Clap:
            return "reaction-clap";
        case R::Heart:
            return "reaction-heart";
        case R::Thumbs:
            return "reaction-thumbs";
        case R::Wave:
            return "reaction-wave";
        case R::Wink:
            return "reaction-wink";
        default:
            return nullptr;
    }
}

}  // namespace ql
