/*
 * Joins a game item with what the closet needs to show and sell it: price, previous price, colour
 * and flags. Items come from a shop message, an owned piece of clothing, a wishlist entry or
 * explicit values. Ownership and newness are asked of the inventory at each call and not stored.
 * The clothing entity is built from item and colour on first use and then cached, so a change to
 * either must drop it.
 */
#include "model/items/closet/ClosetItem.h"

#include <flatbuffers/flatbuffers.h>

#include "base/Exceptions.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/ClothingItem.h"
#include "model/items/ClothingTypes.h"
#include "model/items/CurrencyCost.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/EmoteItem.h"
#include "model/items/shop/WishlistItem.h"
#include "protocol/Models_generated.h"
#include "protocol/RequirePresent.h"
#include "protocol/shop/CatalogueMessages.h"

namespace ql::Closet {

namespace {

// Keeps an absent id apart from an empty one, though IsAvailable treats both as no grab.
std::optional<std::string> GrabIdOf(const flatbuffers::String* id) {
    if (!id)
        return std::nullopt;
    return id->str();
}

}  // namespace

ClosetItem::ClosetItem(GameItem item, CostPtr price, std::optional<std::string> availableInGrabId,
                       CostPtr previousPrice, std::optional<int32_t> colorId, bool isNFI, bool isMarketplace,
                       bool isOwnedOverride)
    : _item(std::move(item)),
      _price(std::move(price)),
      _availableInGrabId(std::move(availableInGrabId)),
      _previousPrice(std::move(previousPrice)),
      _isNFI(isNFI),
      _isMarketplace(isMarketplace),
      _isOwnedOverride(isOwnedOverride) {
    // Without a colour the member stays unset, and Clothing() then uses colour 0.
    if (colorId)
        _colorId = ColorId(*colorId);
}

ClosetItem::ClosetItem(const fbs::shop::ClosetShopItem& fbs)
    : _item(RequirePresent(fbs.item(), "ClosetShopItem", "Item"), false),
      _price(std::make_shared<const CurrencyCost>(&RequirePresent(fbs.price(), "ClosetShopItem", "Price"))),
      _availableInGrabId(GrabIdOf(fbs.available_in_grab_id())),
      _isNFI(fbs.is_nfi()),
      _isMarketplace(fbs.is_marketplace()) {}

// Sets no price; an item without one is not available and cannot be serialized.
ClosetItem::ClosetItem(const ClothingItem& clothing, bool ownedOverride)
    : _item(clothing), _colorId(ColorId(clothing.ActivePalette())), _isOwnedOverride(ownedOverride) {}

ClosetItem::ClosetItem(const Shop::WishlistItem& wishlist)
    : _item(wishlist.Item()),
      _price(wishlist.MinPrice()),
      _availableInGrabId(wishlist.AvailableInGrabId()),
      _isNFI(wishlist.IsNfi()) {}

bool ClosetItem::IsAvailable() const {
    return (!_availableInGrabId || _availableInGrabId->empty()) && _item.Amount >= 1 && _price != nullptr;
}

bool ClosetItem::IsOwned() const {
    // The override can only add ownership: when it is false, the inventory still decides.
    if (_isOwnedOverride)
        return true;
    const auto inventory = InventoryManager::Instance();
    return inventory && inventory->HasItem(_item);
}

ClosetItem& ClosetItem::SetOwnedOverride(bool ownedOverride) {
    _isOwnedOverride = ownedOverride;
    return *this;
}

// Clothing is tried first, then emotes. An item found as neither, or a missing inventory, counts
// as not new.
bool ClosetItem::IsNew() const {
    const auto inventory = InventoryManager::Instance();
    if (!inventory)
        return false;
    std::shared_ptr<ClothingItem> clothing;
    if (inventory->TryGetItem(_item, clothing))
        return clothing->IsNew();
    std::shared_ptr<EmoteItem> emote;
    if (inventory->TryGetItem(_item, emote))
        return emote->IsNew();
    return false;
}

// Fills the cache although the method is const, and returns an empty optional for an item that is
// not clothing. The reference is to the member itself, so its content vanishes when UpdateColorId
// or UpdateForCart resets it.
const std::optional<ClothingEntity>& ClosetItem::Clothing() const {
    if (_item.Type == GameItemType::Clothing && !_clothing)
        _clothing.emplace(_item.Id, _colorId.value_or(ColorId(0)), _item.IsAccountBound, _item.Metadata);
    return _clothing;
}

bool ClosetItem::IsLinked(const ICachedDescriptorProvider& descriptorProvider) const {
    const auto& clothing = Clothing();
    if (!clothing || !clothing->DescriptorId())
        return false;
    std::shared_ptr<const ClothingDescriptor> descriptor;
    // The descriptor is read only after a successful lookup; one the provider does not return
    // makes the item count as not linked.
    return CachedDescriptorLookups::TryGetDescriptor(&descriptorProvider, *clothing->DescriptorId(),
                                                     descriptor) &&
           ClothingTypeExtensions::IsLinked(descriptor->ClothingType());
}

void ClosetItem::UpdateColorId(ColorId colorId) {
    // An unset colour differs from colour 0, so setting 0 on an item without a colour is stored.
    if (_colorId == colorId)
        return;
    _colorId = colorId;
    _clothing.reset();
}

void ClosetItem::UpdateForCart(const ClosetItem* updated) {
    // Null keeps the item and its price but sets the amount to 0, which makes IsAvailable false.
    // The cached clothing can stay because the amount is not part of it.
    if (!updated) {
        _item = GameItem::WithAmount(_item, 0);
        return;
    }
    // The old price must be saved before it is overwritten. Going from 100 to 120 leaves 100 as
    // previous and HasPriceChanged true; a second update at 120 makes both 120 and the result
    // false. Colour and owned override are kept.
    _previousPrice = _price;
    _item = updated->_item;
    _price = updated->_price;
    _availableInGrabId = updated->_availableInGrabId;
    _isMarketplace = updated->_isMarketplace;
    _isNFI = updated->_isNFI;
    _clothing.reset();
}

// Compares amounts only; if either price is missing, nothing counts as changed.
bool ClosetItem::HasPriceChanged() const {
    return _price && _previousPrice && _price->Amount() != _previousPrice->Amount();
}

ClosetItemPtr ClosetItem::WithPreviousPrice(CostPtr previousPrice) const {
    auto copy = std::make_shared<ClosetItem>(_item, _price, _availableInGrabId, std::move(previousPrice),
                                             std::nullopt, _isNFI, _isMarketplace, false);
    // The constructor takes the colour as a plain integer, so the typed value is copied
    // afterwards. The owned override is not carried over, and the copy builds its own clothing
    // entity when asked.
    copy->_colorId = _colorId;
    return copy;
}

flatbuffers::Offset<fbs::shop::ClosetShopItem> ClosetItem::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // Checked before anything is written, so a refusal leaves the builder untouched.
    if (!_price)
        throw base::InvalidOperationException("The closet item " + Key().ToString() +
                                              " has no price and cannot be bought");
    const auto item = _item.Serialize(builder);
    const auto price = _price->Serialize(builder);
    return CatalogueRequests::ClosetShopItem(builder, item, price, _isNFI, _isMarketplace,
                                             _availableInGrabId.value_or(std::string()));
}

// Price, flags and grab id are not compared. Ownership is asked at the time of the call, so the
// result can change when the inventory does.
bool operator==(const ClosetItem& a, const ClosetItem& b) {
    return a.Key() == b.Key() && a.IsOwned() == b.IsOwned();
}

}  // namespace ql::Closet
