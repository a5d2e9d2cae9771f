#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/users/SocialLink.h"
#include "protocol/Models_generated.h"

namespace ql {

// What a user can edit on their own profile. A value: every Update returns
// a new settings object and leaves this one as it was, so the profile
// editor keeps the loaded settings to compare the edited ones against.
class ProfileSettings {
public:
    using Privacy = fbs::user::PrivacySetting;
    using OptionalString = std::optional<std::string>;

    ProfileSettings() = default;

    const OptionalString& Bio() const { return _bio; }
    const OptionalString& DisplayName() const { return _displayName; }
    bool HideNewsfeed() const { return _hideNewsfeed; }
    Privacy OnlinePrivacy() const { return _onlinePrivacy; }
    Privacy RoomPrivacy() const { return _roomPrivacy; }
    bool HideCountry() const { return _hideCountry; }
    bool HideQuillmarPlusBadge() const { return _hideQuillmarPlusBadge; }
    bool HideWishlist() const { return _hideWishlist; }
    const std::vector<SocialLink>& SocialLinks() const { return _socialLinks; }

    ProfileSettings Clone() const { return *this; }
    ProfileSettings UpdateBio(OptionalString bio) const;
    ProfileSettings UpdateDisplayName(OptionalString displayName) const;
    ProfileSettings UpdateHideNewsfeed(bool hideNewsfeed) const;
    ProfileSettings UpdateOnlinePrivacy(Privacy onlinePrivacy) const;
    ProfileSettings UpdateRoomPrivacy(Privacy roomPrivacy) const;
    ProfileSettings UpdateHideCountry(bool hideCountry) const;
    ProfileSettings UpdateHideQuillmarPlusBadge(bool hideBadge) const;
    ProfileSettings UpdateHideWishlist(bool hideWishlist) const;
    // Replaces the first link of the same type in place, else appends.
    ProfileSettings UpdateSocialLink(SocialLink socialLink) const;
    // The settings as they are loaded, links in the profile's order.
    ProfileSettings UpdateSocialLinks(std::vector<SocialLink> socialLinks) const;

    // Equal as the user sees them: per link type only the first link
    // counts, and a link without a value counts as no link, so an added
    // empty link or a reordering is no change.
    bool Equals(const ProfileSettings& other) const;
    bool operator==(const ProfileSettings& other) const { return Equals(other); }

private:
    OptionalString _bio;
    OptionalString _displayName;
    bool _hideNewsfeed = false;
    Privacy _onlinePrivacy = Privacy::Everyone;
    Privacy _roomPrivacy = Privacy::Everyone;
    bool _hideCountry = false;
    bool _hideQuillmarPlusBadge = false;
    bool _hideWishlist = false;
    std::vector<SocialLink> _socialLinks;
};

}  // namespace ql
