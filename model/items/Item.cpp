/*
 * Implements what items share: an item stores only its descriptor's id and asks the registered
 * provider's cache for the descriptor whenever it needs one. The constructors either check that
 * the descriptor is there or put it there, and the later getters rely on it still being cached.
 * Tradability, counts and marks combine the descriptor with values the subclass supplies.
 */
#include "model/items/Item.h"

#include <algorithm>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "core/modules/Module.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"

namespace ql {

std::shared_ptr<ICachedDescriptorProvider> ItemDescriptorProvider() {
    std::shared_ptr<ICachedDescriptorProvider> provider;
    Module<>::TryGet(provider);
    return provider;
}

namespace detail {
void ThrowInvalidDescriptorCast() {
    throw base::InvalidOperationException("Specified cast is not valid.");
}
}  // namespace detail

// The result is dropped; the call is made for its exception, which stops the construction when the
// id is not cached.
Item::Item(std::string descriptorId) : _descriptorId(std::move(descriptorId)) {
    Descriptor();
}

// The id is read before the body can check for null, so the initializer needs its own guard.
Item::Item(const DescriptorPtr& descriptor) : _descriptorId(descriptor ? descriptor->Id() : std::string()) {
    if (!descriptor)
        throw base::ArgumentNullException(base::Parameter{"descriptor"});
    // Without a provider the item is still made, but nothing is cached for its later lookups.
    if (const auto provider = ItemDescriptorProvider())
        provider->Prepopulate(DescriptorList{descriptor});
}

Item::Item(std::string descriptorId, const IItemDescriptor* cached) : _descriptorId(std::move(descriptorId)) {
    // The parameter has been moved from by now, so the exception takes the id from the member.
    if (!cached)
        throw MissingDescriptorException(_descriptorId);
}

DescriptorPtr Item::LookUp(const std::string& descriptorId) {
    DescriptorPtr descriptor;
    const auto provider = ItemDescriptorProvider();
    if (!CachedDescriptorLookups::TryGetDescriptor(provider.get(), descriptorId, &IsDescriptorOf<IItemDescriptor>,
                                                   descriptor))
        throw MissingDescriptorException(descriptorId);
    return descriptor;
}

// Looked up anew on each call, so a change through SetDescriptorId takes effect at the next read,
// which throws if the new id is not cached.
DescriptorPtr Item::Descriptor() const {
    return LookUp(_descriptorId);
}

std::string Item::Name() const {
    return Descriptor()->Name();
}

std::shared_ptr<const ShopAttributes> Item::GetShopAttributes() const {
    return Descriptor()->GetShopAttributes();
}

ItemRarity Item::Rarity() const {
    return Descriptor()->Rarity();
}

GameItemType Item::ToGameItemType() const {
    switch (Type()) {
        case ItemType::Clothing:
            return GameItemType::Clothing;
        case ItemType::Emote:
            return GameItemType::Emote;
        case ItemType::Pet:
            return GameItemType::Pet;
        case ItemType::Furniture:
            return GameItemType::Furniture;
        case ItemType::Collectible:
            return GameItemType::Collectible;
        case ItemType::ProfileBackground:
            return GameItemType::ProfileBackground;
        case ItemType::Container:
            return GameItemType::Container;
        default:
            return GameItemType::Unknown;
    }
}

// One copy is kept back only when none is in use: 5 held with 0 in use gives 4, with 3 in use
// gives 2. Not clamped: 0 held gives -1.
int32_t Item::AvailableDuplicateCount() const {
    return std::min(_count - _inUseCount, _count - 1);
}

// An account-bound item answers without a descriptor lookup, so it cannot throw for a missing one
// here.
bool Item::IsTradable() const {
    return !IsAccountBound() && Descriptor()->IsTradable();
}

int32_t Item::TradableCount() const {
    return IsTradable() ? _count - NonTradableCount() : 0;
}

bool Item::HasAccountBoundIndicator() const {
    const ItemType type = Type();
    // The type is tested first, so currencies and collectibles need no descriptor.
    if (type == ItemType::Currency || type == ItemType::Collectible || IsTradable())
        return false;
    // Token-backed items show no account-bound mark.
    const ItemMetaData* metadata = Metadata();
    return !(metadata && metadata->NFTData());
}

bool Item::IsDefaultItem() const {
    // Reads the descriptor's rarity directly, so a subclass that overrides Rarity does not change
    // the answer.
    return Descriptor()->Rarity() == ItemRarity::None;
}

bool Item::HasEffects() const {
    return Descriptor()->ItemSkeletonId() != nullptr;
}

}  // namespace ql
