/*
 * Maps each kind of shared content to the localized text confirming that its link was copied.
 */
#include "app/links/ShareContentExtensions.h"

#include "app/localization/Strings.h"

namespace ql {

std::optional<LocalizedString> ShareContentExtensions::GetShareMessage(ShareContentType type) {
    switch (type) {
        case ShareContentType::UserProfile:
            return Strings::profile_link_copied;
        case ShareContentType::Room:
            return Strings::room_link_copied;
        case ShareContentType::World:
            return Strings::world_link_copied;
        case ShareContentType::FeedPost:
            return Strings::post_link_copied;
        case ShareContentType::InviteLink:
            return Strings::invite_link_copied;
    }
    // The switch has no default label; a value outside the cases above, such as one cast from an
    // integer, ends here.
    return std::nullopt;
}

}  // namespace ql
