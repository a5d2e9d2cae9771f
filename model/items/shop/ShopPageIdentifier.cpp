/*
 * Turns a catalogue page value into the fixed text id the server knows it by; the ids need not
 * match the enumerator names, as Grabs gives "gacha".
 */
#include "model/items/shop/ShopPageIdentifier.h"

namespace ql::Shop {

std::string ShopPageIdentifierExtensions::ToRawId(ShopPageIdentifier identifier) {
    switch (identifier) {
        case ShopPageIdentifier::Clothes:
            return "collections_combined";
        case ShopPageIdentifier::Furniture:
            return "interior";
        case ShopPageIdentifier::Grabs:
            return "gacha";
        case ShopPageIdentifier::Storefront:
            return "storefront";
    }
    return {};
}

}  // namespace ql::Shop
