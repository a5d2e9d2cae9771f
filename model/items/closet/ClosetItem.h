#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/ClothingEntity.h"
#include "model/items/ColorId.h"
#include "model/items/GameItem.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::shop {
struct ClosetShopItem;
}

namespace ql {
class ClothingItem;
class CurrencyCost;
class ICachedDescriptorProvider;
}  // namespace ql

namespace ql::Shop {
class WishlistItem;
}

namespace ql::Closet {

class ClosetItem;
using ClosetItemPtr = std::shared_ptr<ClosetItem>;

// One item the closet lists: an owned piece, a pet, an emote or a
// background the avatar wears, or an entry of the closet shop or the cart
// with the price the server quoted and the one it quoted before. Held by
// shared_ptr in lists and carts; the cart changes its entries in place.
//
// Two closet items are equal when their keys are and both are owned or
// both are not. Ownership follows the inventory, so the hash reads the key
// alone: an item filed in a hash set before the user buys it is still found
// there afterwards, and equal items always hash alike.
//
// Threading: main thread only.
class ClosetItem {
public:
    using CostPtr = std::shared_ptr<const CurrencyCost>;

    // An empty grab id is the same as none.
    ClosetItem(GameItem item, CostPtr price, std::optional<std::string> availableInGrabId,
               CostPtr previousPrice, std::optional<int32_t> colorId, bool isNFI, bool isMarketplace,
               bool isOwnedOverride);
    // A closet shop or cart line. The schema leaves Item and Price optional
    // but a line means nothing without them: ProtocolException naming the
    // missing field.
    explicit ClosetItem(const fbs::shop::ClosetShopItem& fbs);
    // An owned piece in the colour last chosen for it; not for sale.
    ClosetItem(const ClothingItem& clothing, bool ownedOverride);
    // A wished item at its lowest known price (none when the server named
    // none), with its grab and its non-fungible flag.
    explicit ClosetItem(const Shop::WishlistItem& wishlist);

    const GameItem& GetItem() const { return _item; }
    // None for items that are not for sale.
    const CostPtr& Price() const { return _price; }
    // Set when the item can only be won, in the grab of that id.
    const std::optional<std::string>& AvailableInGrabId() const { return _availableInGrabId; }
    const CostPtr& PreviousPrice() const { return _previousPrice; }

    const ItemKey& Key() const { return _item.Key(); }
    // It can go into a purchase: not only won in a grab, at least one on
    // offer, and priced.
    bool IsAvailable() const;
    // The override, else whether the inventory holds the item; false while
    // no inventory is loaded.
    bool IsOwned() const;
    ClosetItem& SetOwnedOverride(bool ownedOverride);
    // The flag of the user's own clothing or emote item of this key.
    bool IsNew() const;

    // The piece to dress the avatar with, in the chosen colour (0 when none
    // was chosen); none for anything but clothing. Built on first use and
    // kept until the colour or the item changes.
    const std::optional<ClothingEntity>& Clothing() const;
    // A hair back, which travels with its front, as the provider describes
    // the piece.
    bool IsLinked(const ICachedDescriptorProvider& descriptorProvider) const;
    void UpdateColorId(ColorId colorId);

    // Takes the server's entry of the same key from a price quote or a
    // refused purchase: the current price becomes the previous one, and the
    // item, price, grab id and flags are the server's; colour and override
    // stay. With none, the server dropped the entry: its amount becomes 0
    // and it is no longer available, its prices stay.
    void UpdateForCart(const ClosetItem* updated);
    // Both prices known and of different amounts; the currencies are not
    // compared.
    bool HasPriceChanged() const;
    // A copy with that previous price, without the override or cached piece.
    ClosetItemPtr WithPreviousPrice(CostPtr previousPrice) const;

    // The cart line: the item, then the price, then the grab id when there
    // is one. InvalidOperationException without a price; only available
    // entries are sent.
    flatbuffers::Offset<fbs::shop::ClosetShopItem> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

    // The key's hash only.
    std::size_t Hash() const { return Key().Hash(); }
    friend bool operator==(const ClosetItem& a, const ClosetItem& b);

private:
    GameItem _item;
    CostPtr _price;
    std::optional<std::string> _availableInGrabId;
    CostPtr _previousPrice;
    std::optional<ColorId> _colorId;
    bool _isNFI = false;
    bool _isMarketplace = false;
    mutable std::optional<ClothingEntity> _clothing;
    bool _isOwnedOverride = false;
};

// Hashing and equality of closet items held by pointer, for hash sets and
// maps of closet entries: the same object is equal to itself, null only to
// null, anything else by value.
struct ClosetItemHash {
    std::size_t operator()(const ClosetItem& item) const { return item.Hash(); }
    std::size_t operator()(const std::shared_ptr<const ClosetItem>& item) const {
        return item ? item->Hash() : 0;
    }
};

struct ClosetItemEqual {
    bool operator()(const ClosetItem& a, const ClosetItem& b) const { return a == b; }
    bool operator()(const std::shared_ptr<const ClosetItem>& a,
                    const std::shared_ptr<const ClosetItem>& b) const {
        if (a == b)
            return true;
        return a && b && *a == *b;
    }
};

}  // namespace ql::Closet
