#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "model/items/GameItem.h"

namespace fbs::shop {
struct WishListItem;
}

namespace ql {
class CurrencyCost;
}

namespace ql::Shop {

// One entry of the user's wishlist. Built once from the wire entry.
class WishlistItem {
public:
    // InvalidOperationException when the wire entry carries no item.
    explicit WishlistItem(const fbs::shop::WishListItem& item);

    // Always one of the wished item, whatever amount the server sent.
    const GameItem& Item() const { return _item; }
    // When the user wished for it, in UTC.
    std::chrono::sys_seconds AddedAt() const { return _addedAt; }
    // The lowest known price; null when the server named none. An amount of
    // -1 means that only the currency is known.
    const std::shared_ptr<const CurrencyCost>& MinPrice() const { return _minPrice; }
    // A grab in which the item can be won; empty when none.
    const std::string& AvailableInGrabId() const { return _availableInGrabId; }
    // A non-fungible item or the template of one.
    bool IsNfi() const { return _item.IsNFI() || _item.IsNFITemplate(); }

private:
    GameItem _item;
    std::chrono::sys_seconds _addedAt;
    std::shared_ptr<const CurrencyCost> _minPrice;
    std::string _availableInGrabId;
};

}  // namespace ql::Shop
