#pragma once

#include <string>

#include "model/items/shop/ShopPageIdentifier.h"

namespace ql::Shop {

// One shop item as a screen names it: the page, the tab of that page as the
// server names it, and the item's descriptor id.
struct ShopUnseenItem {
    ShopPageIdentifier ShopPageId = ShopPageIdentifier::Clothes;
    std::string TabId;
    std::string ItemId;

    bool operator==(const ShopUnseenItem&) const = default;
};

}  // namespace ql::Shop
