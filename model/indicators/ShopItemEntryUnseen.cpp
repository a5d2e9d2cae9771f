// The shop's item entry reads its unseen dot from the indicators, which sit
// above the shop models; the member is defined here so that the shop library
// does not depend on them.

#include "model/indicators/UnseenIndicators.h"
#include "model/items/shop/ShopPage.h"

namespace ql::Shop {

ShopItemEntry& ShopItemEntry::UpdateIsUnseen(const Indicators::UnseenIndicators& indicators) {
    _isUnseen = indicators.HasUnseenItem(_unseenItemKey);
    return *this;
}

}  // namespace ql::Shop
