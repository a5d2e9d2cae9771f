#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "engine/math/Color.h"
#include "model/items/shop/Gacha.h"
#include "model/items/shop/ShopBadge.h"

namespace fbs::shop {
struct ShopPageLink;
enum class ShopPageLinkCategory : uint8_t;
enum class ShopPageLinkStyle : uint8_t;
enum class LimitedSaleType : uint8_t;
}  // namespace fbs::shop

namespace ql {
class CurrencyCost;
}

namespace ql::Shop {

// One tile of a shop page, leading to a grab or an item collection. Built
// once from the wire tile; afterwards only the stock, the badges and the
// notification flag change, through the operations below. Its start and
// end are fixed from the local clock when it is built. Main thread only.
class ShopPageLink {
public:
    using LinkCategory = fbs::shop::ShopPageLinkCategory;
    using LinkStyle = fbs::shop::ShopPageLinkStyle;
    using LinkSaleType = fbs::shop::LimitedSaleType;

    explicit ShopPageLink(const fbs::shop::ShopPageLink& link);

    // The grab or item collection the tile leads to.
    const std::string& LinkId() const { return _linkId; }
    LinkCategory Category() const { return _category; }
    const std::string& BannerUrl() const { return _bannerUrl; }
    const std::string& Title() const { return _title; }
    base::DateTime StartsAt() const { return _startsAt; }
    // Counts only with HasExpiration.
    base::DateTime ExpiresAt() const { return _expiresAt; }
    // Free spins or purchases of the linked offer.
    uint32_t NumFree() const { return _numFree; }
    const std::vector<ShopBadge>& Badges() const { return _badges; }
    // Null when the tile shows no price.
    const std::shared_ptr<const CurrencyCost>& Cost() const { return _cost; }
    bool HasExpiration() const { return _hasExpiration; }
    const std::string& PrimaryImageUrl() const { return _primaryImageUrl; }
    const std::string& SecondaryImageUrl() const { return _secondaryImageUrl; }
    const std::optional<engine::Color>& BackgroundColor() const { return _backgroundColor; }
    // Present when the linked grab offers spins for watching a video ad.
    const std::optional<Shop::GachaAdSpin>& GachaAdSpin() const { return _gachaAdSpin; }
    LinkSaleType SaleType() const { return _saleType; }
    // What is left of a limited-stock sale.
    uint32_t Stock() const { return _stock; }
    const std::string& GachaSwapRewardsId() const { return _gachaSwapRewardsId; }
    // The countdown is shown as urgent.
    bool TimerEmphasis() const { return _timerEmphasis; }
    const std::string& BigBannerUrl() const { return _bigBannerUrl; }
    const std::string& SmallBannerUrl() const { return _smallBannerUrl; }
    LinkStyle Style() const { return _style; }
    bool IsNotificationSet() const { return _isNotificationSet; }
    // The in-app link the tile opens.
    const std::string& DeepLinkUrl() const { return _deepLinkUrl; }

    bool HasStarted() const;
    // A tile without expiration never ends.
    bool HasEnded() const;
    bool IsActive() const;
    bool HasBadge(ShopBadge badge) const;

    // The "id" parameter of the tile's in-app link; none when the link is
    // not one of the app's or carries no id.
    std::optional<std::string> ContentId() const;
    // How analytics name the tile: its content id or "unknown", and "gacha",
    // "ic" or "unsupported" by category.
    std::string AnalyticsContentId() const;
    std::string AnalyticsContentType() const;

    void UpdateStock(uint32_t stock) { _stock = stock; }
    // Drops every occurrence of the badge; the others keep their order.
    void RemoveBadge(ShopBadge badgeToRemove);
    // Once the server has accepted the change of the tile's start
    // notification.
    void UpdateNotificationSet(bool enable) { _isNotificationSet = enable; }

private:
    std::string _linkId;
    LinkCategory _category{};
    std::string _bannerUrl;
    std::string _title;
    base::DateTime _startsAt;
    base::DateTime _expiresAt;
    uint32_t _numFree = 0;
    std::vector<ShopBadge> _badges;
    std::shared_ptr<const CurrencyCost> _cost;
    bool _hasExpiration = false;
    std::string _primaryImageUrl;
    std::string _secondaryImageUrl;
    std::optional<engine::Color> _backgroundColor;
    std::optional<Shop::GachaAdSpin> _gachaAdSpin;
    LinkSaleType _saleType{};
    uint32_t _stock = 0;
    std::string _gachaSwapRewardsId;
    bool _timerEmphasis = false;
    std::string _bigBannerUrl;
    std::string _smallBannerUrl;
    LinkStyle _style{};
    bool _isNotificationSet = false;
    std::string _deepLinkUrl;
};

}  // namespace ql::Shop
