#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/items/FurnitureDescriptor.h"
#include "model/items/Item.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::furniture {
struct FurnitureEntity;
struct FurnitureItem;
}  // namespace fbs::furniture

namespace ql {

class GameItem;

// Which furniture, without a placement: a room's backdrop, a piece shown in
// an activity.
class FurnitureEntity {
public:
    FurnitureEntity(std::string descriptorId, bool accountBound);
    explicit FurnitureEntity(const fbs::furniture::FurnitureEntity& fbs);

    const std::string& DescriptorId() const { return _descriptorId; }
    bool AccountBound() const { return _accountBound; }

    // A wire entity under a newly generated id, carrying only the descriptor
    // id and the binding.
    flatbuffers::Offset<fbs::furniture::FurnitureEntity> Serialize(flatbuffers::FlatBufferBuilder& fbb) const;

    friend bool operator==(const FurnitureEntity&, const FurnitureEntity&) = default;
    std::size_t Hash() const;

private:
    std::string _descriptorId;
    bool _accountBound = false;
};

// Furniture of one descriptor the user owns, from the ordinary or the
// account-bound stock. Copies placed in rooms are in use, and so not
// tradable.
class FurnitureItem final : public TypedItem<FurnitureDescriptor> {
public:
    // One stock of a wire item. MissingDescriptorException when its
    // descriptor is not cached.
    FurnitureItem(const fbs::furniture::FurnitureItem& item, bool accountBound, bool isInRemoteInventory);
    // Count, star, update time, in-use count, binding and remote flag; not
    // the acquisition time nor the new flag.
    FurnitureItem(const FurnitureItem& item);
    // One piece, not bound, not in the remote inventory.
    explicit FurnitureItem(const std::shared_ptr<const FurnitureDescriptor>& descriptor);
    // The game item's descriptor must be a cached furniture descriptor.
    FurnitureItem(const GameItem& gameItem, bool isInRemoteInventory);

    ItemType Type() const override { return ItemType::Furniture; }
    bool IsAccountBound() const override { return _accountBound; }
    const ItemMetaData* Metadata() const override { return nullptr; }
    int32_t NonTradableCount() const override { return InUseCount(); }

private:
    bool _accountBound = false;
};

}  // namespace ql

template <>
struct std::hash<ql::FurnitureEntity> {
    std::size_t operator()(const ql::FurnitureEntity& entity) const noexcept { return entity.Hash(); }
};
