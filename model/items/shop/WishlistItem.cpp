/*
 * Builds a wishlist entry from its wire record, entirely in the constructor's initialiser list:
 * the amount is forced to one, epoch seconds become a time point, and a price without a positive
 * amount shrinks to its currency.
 */
#include "model/items/shop/WishlistItem.h"

#include "app/constants/Constants.h"
#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "protocol/Models_generated.h"

namespace ql::Shop {

namespace {

// Called while the first member is initialised, so an entry without an item throws before anything
// else is read.
const fbs::item::GameItem& RequiredItem(const fbs::shop::WishListItem& item) {
    if (!item.item())
        throw base::InvalidOperationException("The shop sent a wishlist entry without its item.");
    return *item.item();
}

std::shared_ptr<const CurrencyCost> MinPriceOf(const fbs::item::CurrencyCost* wire) {
    if (!wire)
        return nullptr;
    auto price = std::make_shared<const CurrencyCost>(wire);
    // An amount of 250 is kept; 0 or less becomes -1.
    if (price->Amount() > 0)
        return price;
    // No price yet: the screens show the currency without an amount.
    return std::make_shared<const CurrencyCost>(price->Type(), -1);
}

}  // namespace

WishlistItem::WishlistItem(const fbs::shop::WishListItem& item)
    : _item(GameItem::WithAmount(GameItem(RequiredItem(item), false), 1)),
      _addedAt(Constants::UnixEpoch + std::chrono::seconds(item.added_at())),
      _minPrice(MinPriceOf(item.min_price())),
      _availableInGrabId(item.available_in_grab_id() ? item.available_in_grab_id()->str() : std::string()) {}

}  // namespace ql::Shop
