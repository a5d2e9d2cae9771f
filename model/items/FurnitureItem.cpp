/*
 * Turns furniture between its wire form, game items, descriptors and the items a user's stock is
 * made of. One wire item describes two stocks, so the binding flag given to the constructor
 * selects which amounts and star are read, and the resulting item answers for that stock alone.
 * The constructors first give the base a descriptor or its id, then fill the counts and flags
 * through setters. The lighter entity holds only a descriptor id and a binding, and can be written
 * back to the wire.
 */
#include "model/items/FurnitureItem.h"

#include <chrono>
#include <functional>
#include <limits>

#include <flatbuffers/flatbuffers.h>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "core/content/ObjectId.h"
#include "model/items/GameItem.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Called while the base is being initialised, so a game item whose descriptor is absent or of
// another kind throws before any furniture item exists.
std::shared_ptr<const FurnitureDescriptor> FurnitureDescriptorOf(const GameItem& gameItem) {
    const DescriptorPtr descriptor = gameItem.Descriptor();
    if (!descriptor)
        throw MissingDescriptorException(gameItem.Id);
    auto furniture = std::dynamic_pointer_cast<const FurnitureDescriptor>(descriptor);
    if (!furniture)
        throw base::InvalidOperationException("Specified cast is not valid.");
    return furniture;
}

// Wire counts are unsigned; a count past the signed range reads as the
// largest one rather than turning negative.
int32_t ToCount(uint32_t amount) {
    // For example, 3000000000 becomes 2147483647, while 12 stays 12.
    constexpr auto max = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(amount > max ? max : amount);
}

}  // namespace

FurnitureEntity::FurnitureEntity(std::string descriptorId, bool accountBound)
    : _descriptorId(std::move(descriptorId)), _accountBound(accountBound) {}

FurnitureEntity::FurnitureEntity(const fbs::furniture::FurnitureEntity& fbs)
    : _descriptorId(fbs.descriptor_id() ? fbs.descriptor_id()->str() : std::string()),
      _accountBound(fbs.account_bound()) {}

flatbuffers::Offset<fbs::furniture::FurnitureEntity> FurnitureEntity::Serialize(
    flatbuffers::FlatBufferBuilder& fbb) const {
    // Both strings must be written before the table builder starts, because FlatBuffers does not
    // allow a string to be created while a table is open.
    const auto id = fbb.CreateString(ObjectId::GenerateNewId().ToString());
    const auto descriptorId = fbb.CreateString(_descriptorId);
    fbs::furniture::FurnitureEntityBuilder builder(fbb);
    builder.add_id(id);
    builder.add_descriptor_id(descriptorId);
    builder.add_account_bound(_accountBound);
    return builder.Finish();
}

std::size_t FurnitureEntity::Hash() const {
    const std::size_t hash = std::hash<std::string>{}(_descriptorId);
    // The binding is mixed in because equality compares it too; bound and unbound entities of one
    // descriptor then get different hashes.
    return hash ^ ((_accountBound ? 1u : 0u) + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2));
}

FurnitureItem::FurnitureItem(const fbs::furniture::FurnitureItem& item, bool accountBound,
                             bool isInRemoteInventory)
    : TypedItem(item.descriptor_id() ? item.descriptor_id()->str() : std::string()),
      _accountBound(accountBound) {
    SetCount(ToCount(accountBound ? item.account_bound_amount() : item.owned_amount()));
    SetInUseCount(ToCount(accountBound ? item.account_bound_deployed_amount() : item.deployed_amount()));
    SetIsStarred(accountBound ? item.account_bound_starred() : item.starred());
    // The wire gives whole seconds, counted here from the system clock's epoch.
    SetUpdatedAt(std::chrono::system_clock::time_point(std::chrono::seconds(item.updated_at())));
    SetIsInRemoteInventory(isInRemoteInventory);
}

FurnitureItem::FurnitureItem(const FurnitureItem& item)
    : TypedItem(item.DescriptorId()), _accountBound(item.IsAccountBound()) {
    SetCount(item.Count());
    SetIsStarred(item.IsStarred());
    SetUpdatedAt(item.UpdatedAt());
    SetInUseCount(item.InUseCount());
    SetIsInRemoteInventory(item.IsInRemoteInventory());
}

FurnitureItem::FurnitureItem(const std::shared_ptr<const FurnitureDescriptor>& descriptor)
    : TypedItem(descriptor) {
    SetCount(1);
    SetIsInRemoteInventory(false);
}

FurnitureItem::FurnitureItem(const GameItem& gameItem, bool isInRemoteInventory)
    : TypedItem(FurnitureDescriptorOf(gameItem)), _accountBound(gameItem.IsAccountBound) {
    SetCount(gameItem.Amount);
    // The acquisition time is the moment of conversion, not a time read from the game item.
    SetAcquiredAt(std::chrono::system_clock::now());
    SetIsInRemoteInventory(isInRemoteInventory);
}

}  // namespace ql
