#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "model/items/DescriptorProviders.h"
#include "model/items/ItemKinds.h"

namespace ql {

class ItemMetaData;
class ShopAttributes;

// The module registered as the cached descriptor provider, which every item
// reads its descriptor from; null when none is registered.
std::shared_ptr<ICachedDescriptorProvider> ItemDescriptorProvider();

// A count of one descriptor held by the user (or shown as if held): the
// descriptor carries what every owner shares, the item what is this user's.
// Items are made and changed on the main thread.
class Item {
public:
    virtual ~Item() = default;

    virtual ItemType Type() const = 0;
    virtual bool IsAccountBound() const = 0;
    // Null when the item has none.
    virtual const ItemMetaData* Metadata() const = 0;
    virtual const std::string* StackId() const { return nullptr; }
    // The descriptor's rarity.
    virtual ItemRarity Rarity() const;
    virtual int32_t NonTradableCount() const { return 0; }
    virtual const std::string* ImageUrl() const { return nullptr; }
    // By Type; NFT, gift packs and anything unmapped give Unknown.
    virtual GameItemType ToGameItemType() const;

    // From the cache of the registered provider; MissingDescriptorException
    // of DescriptorId when it has none.
    DescriptorPtr Descriptor() const;
    std::string Name() const;
    // The descriptor's; MissingDescriptorException like Descriptor.
    std::shared_ptr<const ShopAttributes> GetShopAttributes() const;

    const std::string& DescriptorId() const { return _descriptorId; }
    void SetDescriptorId(std::string descriptorId) { _descriptorId = std::move(descriptorId); }

    int32_t Count() const { return _count; }
    // Never below 0.
    void SetCount(int32_t count) { _count = count < 0 ? 0 : count; }
    int32_t InUseCount() const { return _inUseCount; }
    void SetInUseCount(int32_t count) { _inUseCount = count; }
    // Not clamped: negative when more are in use than held.
    int32_t AvailableCount() const { return _count - _inUseCount; }
    bool IsAvailable() const { return AvailableCount() > 0; }
    // How many can be given away while one copy stays.
    int32_t AvailableDuplicateCount() const;

    bool IsTradable() const;
    int32_t TradableCount() const;
    bool HasAccountBoundIndicator() const;
    bool IsDefaultItem() const;
    bool HasEffects() const;

    std::chrono::system_clock::time_point UpdatedAt() const { return _updatedAt; }
    void SetUpdatedAt(std::chrono::system_clock::time_point at) { _updatedAt = at; }
    std::chrono::system_clock::time_point AcquiredAt() const { return _acquiredAt; }
    void SetAcquiredAt(std::chrono::system_clock::time_point at) { _acquiredAt = at; }
    bool IsStarred() const { return _isStarred; }
    void SetIsStarred(bool starred) { _isStarred = starred; }
    bool IsNew() const { return _isNew; }
    void SetIsNew(bool isNew) { _isNew = isNew; }
    // False for items made only to be shown (shop previews).
    bool IsInRemoteInventory() const { return _isInRemoteInventory; }
    void SetIsInRemoteInventory(bool remote) { _isInRemoteInventory = remote; }

protected:
    // Reads the descriptor at once, so an item never exists without one:
    // MissingDescriptorException when it is not cached.
    explicit Item(std::string descriptorId);
    // Puts the descriptor into the provider's cache, so that later lookups
    // of its id succeed without asking the server.
    explicit Item(const DescriptorPtr& descriptor);
    // For a descriptor the caller has just read from the cache under the id:
    // neither read again nor put back. MissingDescriptorException when null.
    Item(std::string descriptorId, const IItemDescriptor* cached);

    // The cached descriptor of the id; MissingDescriptorException when none.
    static DescriptorPtr LookUp(const std::string& descriptorId);

private:
    int32_t _count = 0;
    std::string _descriptorId;
    int32_t _inUseCount = 0;
    std::chrono::system_clock::time_point _updatedAt{};
    std::chrono::system_clock::time_point _acquiredAt{};
    bool _isStarred = false;
    bool _isNew = false;
    bool _isInRemoteInventory = true;
};

namespace detail {
[[noreturn]] void ThrowInvalidDescriptorCast();
}  // namespace detail

// An item whose descriptor is of class TDescriptor.
template <class TDescriptor>
class TypedItem : public Item {
public:
    // Null when there is none; InvalidOperationException ("Specified cast is
    // not valid.") when the cached descriptor is of another class.
    std::shared_ptr<const TDescriptor> TypedDescriptor() const { return CastDescriptor(Descriptor()); }

protected:
    // One read of the cache: MissingDescriptorException first, then the
    // cast's exception.
    explicit TypedItem(std::string descriptorId)
        : TypedItem(CastDescriptor(LookUp(descriptorId)).get(), std::move(descriptorId)) {}
    explicit TypedItem(const std::shared_ptr<const TDescriptor>& descriptor)
        : Item(DescriptorPtr(descriptor)) {}
    // See Item(std::string, const IItemDescriptor*).
    TypedItem(std::string descriptorId, const std::shared_ptr<const TDescriptor>& cached)
        : Item(std::move(descriptorId), cached.get()) {}

private:
    // The cast's temporary holds the descriptor until this returns; only its
    // presence is checked.
    TypedItem(const TDescriptor* cached, std::string&& descriptorId) : Item(std::move(descriptorId), cached) {}

    static std::shared_ptr<const TDescriptor> CastDescriptor(const DescriptorPtr& descriptor) {
        if (!descriptor)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<const TDescriptor>(descriptor);
        if (!typed)
            detail::ThrowInvalidDescriptorCast();
        return typed;
    }
};

}  // namespace ql
