#pragma once

#include <cstdint>
#include <string>

namespace ql::Shop {

// The catalogue pages the client asks the shop for.
enum class ShopPageIdentifier : int32_t {
    Clothes = 0,
    Furniture = 1,
    Grabs = 2,
    Storefront = 3,
};

class ShopPageIdentifierExtensions {
public:
    // The id the server knows the page by: sent with the page and tab
    // requests and keying the unseen items of a page. Empty for a value
    // outside the enumeration.
    static std::string ToRawId(ShopPageIdentifier identifier);
};

}  // namespace ql::Shop
