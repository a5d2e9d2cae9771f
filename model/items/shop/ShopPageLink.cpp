/*
 * Builds a shop tile from its wire record and answers questions about its time window, its badges
 * and its in-app link. The constructor turns the wire's relative seconds into fixed points on the
 * User::Now() clock. The time checks compare those points with the same clock on every call, so a
 * tile starts and ends without being rebuilt. The analytics names come from the category and from
 * the id inside the in-app link.
 */
#include "model/items/shop/ShopPageLink.h"

#include <algorithm>

#include "app/links/DeepLinkParser.h"
#include "model/items/CurrencyCost.h"
#include "model/users/User.h"
#include "net/FlatBufferExtensions.h"
#include "protocol/Models_generated.h"

namespace ql::Shop {

namespace {

// FlatBuffers gives a null pointer for a string field that was not written, so an absent text and
// an empty one look the same from here on.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

// With starts_in 60 and expires_in 3600 the tile is active from 60 to 3600 seconds after
// construction. The expiry is computed even when has_expiration is false; HasEnded then ignores
// it.
ShopPageLink::ShopPageLink(const fbs::shop::ShopPageLink& link)
    : _linkId(Text(link.link_id())),
      _category(link.category()),
      _bannerUrl(Text(link.banner_url())),
      _title(Text(link.title())),
      _startsAt(User::Now().AddSeconds(link.starts_in())),
      _expiresAt(User::Now().AddSeconds(link.expires_in())),
      _numFree(link.num_free()),
      _hasExpiration(link.has_expiration()),
      _primaryImageUrl(Text(link.primary_image_url())),
      _secondaryImageUrl(Text(link.secondary_image_url())),
      _saleType(link.sale_type()),
      _stock(link.stock()),
      _gachaSwapRewardsId(Text(link.swap_rewards_id())),
      _timerEmphasis(link.timer_emphasis()),
      _bigBannerUrl(Text(link.big_banner_url())),
      _smallBannerUrl(Text(link.small_banner_url())),
      _style(link.style()),
      _isNotificationSet(link.is_notification_set()),
      _deepLinkUrl(Text(link.deep_link_url())) {
    if (const auto* badges = link.badges()) {
        _badges.reserve(badges->size());
        for (const auto badge : *badges)
            _badges.push_back(ShopBadgeExtensions::FromFlatBuffer(badge));
    }
    if (const auto* cost = link.cost())
        _cost = std::make_shared<const CurrencyCost>(cost);
    if (const auto* color = link.background_color())
        _backgroundColor = FlatBufferExtensions::ToEngine(*color);
    if (const auto* adSpin = link.ad_spin())
        _gachaAdSpin.emplace(*adSpin);
}

bool ShopPageLink::HasStarted() const {
    return User::Now() >= _startsAt;
}

bool ShopPageLink::HasEnded() const {
    return _hasExpiration && User::Now() >= _expiresAt;
}

// The moment of the start counts as active, the moment of expiry no longer does.
bool ShopPageLink::IsActive() const {
    return HasStarted() && !HasEnded();
}

bool ShopPageLink::HasBadge(ShopBadge badge) const {
    return std::find(_badges.begin(), _badges.end(), badge) != _badges.end();
}

std::optional<std::string> ShopPageLink::ContentId() const {
    const auto link = DeepLinkParser::Parse(_deepLinkUrl);
    if (!link)
        return std::nullopt;
    return link->Get("id");
}

std::string ShopPageLink::AnalyticsContentId() const {
    return ContentId().value_or("unknown");
}

std::string ShopPageLink::AnalyticsContentType() const {
    switch (_category) {
        case LinkCategory::Gacha:
            return "gacha";
        case LinkCategory::ItemCollection:
            return "ic";
    }
    return "unsupported";
}

void ShopPageLink::RemoveBadge(ShopBadge badgeToRemove) {
    std::erase(_badges, badgeToRemove);
}

}  // namespace ql::Shop
