/*
 * Builds changed copies of a settings value and compares two of them. The Update methods are
 * const: they copy the whole object, change one member of the copy and return it, so calls can be
 * chained and the source stays usable for comparison. Equals compares scalars and texts directly
 * but reduces the link lists to one value per type through FirstValue.
 */
#include "model/users/ProfileSettings.h"

#include <algorithm>
#include <utility>

namespace ql {

namespace {

// The value of the first link of the type, empty when there is no link or
// it has no value.
std::string_view FirstValue(const std::vector<SocialLink>& links, SocialLink::Type type) {
    const auto found =
        std::find_if(links.begin(), links.end(), [type](const SocialLink& link) { return link.GetType() == type; });
    // A missing link, a link without a value and a link with an empty text all come out as the
    // same empty view. The view owns no characters, so the links must outlive it; in Equals both
    // lists are members of the compared objects.
    if (found == links.end() || !found->Value())
        return {};
    return *found->Value();
}

}  // namespace

ProfileSettings ProfileSettings::UpdateBio(OptionalString bio) const {
    auto copy = *this;
    copy._bio = std::move(bio);
    return copy;
}

ProfileSettings ProfileSettings::UpdateDisplayName(OptionalString displayName) const {
    auto copy = *this;
    copy._displayName = std::move(displayName);
    return copy;
}

ProfileSettings ProfileSettings::UpdateHideNewsfeed(bool hideNewsfeed) const {
    auto copy = *this;
    copy._hideNewsfeed = hideNewsfeed;
    return copy;
}

ProfileSettings ProfileSettings::UpdateOnlinePrivacy(Privacy onlinePrivacy) const {
    auto copy = *this;
    copy._onlinePrivacy = onlinePrivacy;
    return copy;
}

ProfileSettings ProfileSettings::UpdateRoomPrivacy(Privacy roomPrivacy) const {
    auto copy = *this;
    copy._roomPrivacy = roomPrivacy;
    return copy;
}

ProfileSettings ProfileSettings::UpdateHideCountry(bool hideCountry) const {
    auto copy = *this;
    copy._hideCountry = hideCountry;
    return copy;
}

ProfileSettings ProfileSettings::UpdateHideQuillmarPlusBadge(bool hideBadge) const {
    auto copy = *this;
    copy._hideQuillmarPlusBadge = hideBadge;
    return copy;
}

ProfileSettings ProfileSettings::UpdateHideWishlist(bool hideWishlist) const {
    auto copy = *this;
    copy._hideWishlist = hideWishlist;
    return copy;
}

ProfileSettings ProfileSettings::UpdateSocialLink(SocialLink socialLink) const {
    auto copy = *this;
    auto& links = copy._socialLinks;
    // The type is read before socialLink is moved from, and the lambda captures this copy.
    const auto type = socialLink.GetType();
    const auto found =
        std::find_if(links.begin(), links.end(), [type](const SocialLink& link) { return link.GetType() == type; });
    if (found != links.end())
        *found = std::move(socialLink);
    else
        links.push_back(std::move(socialLink));
    return copy;
}

// Takes the list as given, without merging duplicate types; of two links of one type, FirstValue
// and UpdateSocialLink look only at the earlier one.
ProfileSettings ProfileSettings::UpdateSocialLinks(std::vector<SocialLink> socialLinks) const {
    auto copy = *this;
    copy._socialLinks = std::move(socialLinks);
    return copy;
}

bool ProfileSettings::Equals(const ProfileSettings& other) const {
    // A scoped enumeration cannot be incremented, so the loop counts in int and casts back. A
    // number without an enumerator does no harm, since comparing two empty views finds no
    // difference.
    for (auto type = static_cast<int>(fbs::user::SocialLinkType::MIN);
         type <= static_cast<int>(fbs::user::SocialLinkType::MAX); ++type) {
        const auto linkType = static_cast<SocialLink::Type>(type);
        if (FirstValue(_socialLinks, linkType) != FirstValue(other._socialLinks, linkType))
            return false;
    }
    // Unlike link values, an absent bio or display name differs from an empty one, because
    // optionals compare presence first.
    return _bio == other._bio && _hideNewsfeed == other._hideNewsfeed && _onlinePrivacy == other._onlinePrivacy &&
           _roomPrivacy == other._roomPrivacy && _hideCountry == other._hideCountry &&
           _hideQuillmarPlusBadge == other._hideQuillmarPlusBadge && _displayName == other._displayName &&
           _hideWishlist == other._hideWishlist;
}

}  // namespace ql
