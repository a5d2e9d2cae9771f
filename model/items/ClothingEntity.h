#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/items/ColorId.h"
#include "model/items/ItemKey.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::clothing {
struct ClothingEntity;
}

namespace ql {

class ClothingDescriptor;
class ClothingItem;
class GameItem;
class HashBuilder;
class ItemMetaData;

// One worn clothing piece: which descriptor, in which colour, whether it is
// the account-bound copy, and the collectible metadata of the copy worn. A
// small immutable value; the item key is worked out on first use and kept
// with the value.
class ClothingEntity {
public:
    ClothingEntity(std::optional<std::string> descriptorId, ColorId colorId, bool accountBound = false,
                   std::shared_ptr<const ItemMetaData> metadata = nullptr);
    ClothingEntity(const ClothingDescriptor& descriptor, ColorId colorId, bool accountBound,
                   std::shared_ptr<const ItemMetaData> metadata);
    // The game item's id, binding and metadata; colour -1, since a game item
    // carries none.
    explicit ClothingEntity(const GameItem& item);
    // An owned piece worn in the given colour.
    ClothingEntity(const ClothingItem& item, int32_t paletteId);

    // The wire form. False when the table is missing or has no descriptor
    // id, which the server always sends.
    static bool TryRead(const fbs::clothing::ClothingEntity* table, std::optional<ClothingEntity>& entity);

    ClothingEntity WithColor(ColorId colorId) const;
    ClothingEntity WithAccountBound(bool accountBound) const;
    ClothingEntity WithMetadata(std::shared_ptr<const ItemMetaData> metadata, bool accountBound) const;

    // Null and empty are different ids: they hash differently.
    const std::optional<std::string>& DescriptorId() const { return _descriptorId; }
    ColorId GetColorId() const { return _colorId; }
    bool IsAccountBound() const { return _isAccountBound; }
    const std::shared_ptr<const ItemMetaData>& Metadata() const { return _metadata; }

    // Clothing, the descriptor id, the binding, and the metadata's stack id.
    const ItemKey& Key() const;

    // The colour travels as one signed byte: only its low 8 bits are written.
    flatbuffers::Offset<fbs::clothing::ClothingEntity> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;
    void AppendHash(HashBuilder& hash) const;

    // Metadata counts as equal only when both refer to the same object (or
    // neither has any).
    friend bool operator==(const ClothingEntity& a, const ClothingEntity& b) {
        return a._descriptorId == b._descriptorId && a._colorId == b._colorId &&
               a._isAccountBound == b._isAccountBound && a._metadata == b._metadata;
    }

private:
    std::optional<std::string> _descriptorId;
    std::shared_ptr<const ItemMetaData> _metadata;
    ColorId _colorId;
    bool _isAccountBound = false;
    mutable std::optional<ItemKey> _key;
};

}  // namespace ql
