/*
 * Turns event collectibles from the wire, or game items that refer to one, into a descriptor and
 * an owned amount. The wire path makes a new descriptor from the same table as the item; the game
 * item path needs one that can already be looked up. Later changes to the amount go through
 * AddAmount.
 */
#include "model/items/Collectible.h"

#include <limits>

#include "base/Exceptions.h"
#include "model/items/GameItem.h"
#include "model/items/ItemKinds.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// FlatBuffers gives null for an absent string. Turning it into an empty one is what lets
// CollectibleItem::ImageUrl answer null for a missing picture.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Casting a null pointer gives null, so a descriptor that is not found and one of another kind end
// in the same exception.
std::shared_ptr<const CollectibleDescriptor> CollectibleOf(const GameItem& gameItem) {
    auto collectible = std::dynamic_pointer_cast<const CollectibleDescriptor>(gameItem.Descriptor());
    if (!collectible)
        throw base::InvalidOperationException("GameItem: " + gameItem.Id + " of type: " +
                                              GameItemTypeExtensions::Name(gameItem.Type) +
                                              " is not a collectible");
    return collectible;
}

}  // namespace

CollectibleDescriptor::CollectibleDescriptor(const fbs::events::Collectible& fbs)
    : _id(Text(fbs.id())),
      _name(Text(fbs.name())),
      _imageUrl(Text(fbs.image_url())),
      _largeImageUrl(Text(fbs.large_image_url())) {
    if (fbs.shop_attributes())
        _shopAttributes = std::make_shared<const ShopAttributes>(*fbs.shop_attributes());
}

// Without shop attributes the collectible counts as not tradable.
bool CollectibleDescriptor::IsTradable() const {
    return _shopAttributes && _shopAttributes->IsTradable();
}

CollectibleItem::CollectibleItem(const fbs::events::Collectible& fbs)
    : TypedItem(std::make_shared<const CollectibleDescriptor>(fbs)),
      _id(Text(fbs.id())),
      _isAccountBound(true),
      _ownedAmount(fbs.owned_amount()),
      _imageUrl(Text(fbs.image_url())),
      _largeImageUrl(Text(fbs.large_image_url())),
      _subtitle(Text(fbs.subtitle())),
      _superBoostDuration(fbs.party_time_duration()),
      _superBoostBonus(static_cast<float>(fbs.party_time_pct()) / 100.0f) {}

CollectibleItem::CollectibleItem(const GameItem& gameItem)
    : TypedItem(CollectibleOf(gameItem)),
      _id(gameItem.Id),
      _isAccountBound(gameItem.IsAccountBound),
      _metadata(gameItem.Metadata),
      _ownedAmount(gameItem.Amount) {}

void CollectibleItem::AddAmount(int32_t amount) {
    // Added in 64 bits because signed 32-bit overflow is undefined: 2147483647 + 1 gives
    // 2147483648, which is then cut to 2147483647. The lower limit is the smallest int32_t and not
    // zero, so 3 with -5 added becomes -2.
    const int64_t sum = static_cast<int64_t>(_ownedAmount) + amount;
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    constexpr int64_t min = std::numeric_limits<int32_t>::min();
    _ownedAmount = static_cast<int32_t>(sum > max ? max : (sum < min ? min : sum));
}

}  // namespace ql
