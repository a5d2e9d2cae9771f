/*
 * Describes one clothing piece as a descriptor id, a colour, an account binding and shared
 * metadata, and converts it from game items, held items and wire tables and back to the wire. The
 * With methods leave the entity as it is and return a changed copy that shares the metadata. The
 * inventory key is derived on first use and then kept.
 */
#include "model/items/ClothingEntity.h"

#include <flatbuffers/flatbuffers.h>

#include "core/HashBuilder.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/ClothingItem.h"
#include "model/items/GameItem.h"
#include "model/items/ItemMetaData.h"
#include "protocol/Models_generated.h"

namespace ql {

ClothingEntity::ClothingEntity(std::optional<std::string> descriptorId, ColorId colorId, bool accountBound,
                               std::shared_ptr<const ItemMetaData> metadata)
    : _descriptorId(std::move(descriptorId)),
      _metadata(std::move(metadata)),
      _colorId(colorId),
      _isAccountBound(accountBound) {}

ClothingEntity::ClothingEntity(const ClothingDescriptor& descriptor, ColorId colorId, bool accountBound,
                               std::shared_ptr<const ItemMetaData> metadata)
    : ClothingEntity(descriptor.Id(), colorId, accountBound, std::move(metadata)) {}

// The piece built from a game item gets -1 as its colour.
ClothingEntity::ClothingEntity(const GameItem& item)
    : ClothingEntity(item.Id, ColorId(-1), item.IsAccountBound, item.Metadata) {}

ClothingEntity::ClothingEntity(const ClothingItem& item, int32_t paletteId)
    : ClothingEntity(item.DescriptorId(), ColorId(paletteId), item.IsAccountBound(), item.SharedMetadata()) {}

bool ClothingEntity::TryRead(const fbs::clothing::ClothingEntity* table,
                             std::optional<ClothingEntity>& entity) {
    // Cleared first, so a failed read leaves the result empty instead of holding an earlier
    // entity.
    entity.reset();
    if (!table || !table->descriptor_id())
        return false;
    std::shared_ptr<const ItemMetaData> metadata;
    if (table->metadata())
        metadata = std::make_shared<const ItemMetaData>(*table->metadata());
    // The byte is signed on the wire, so 255 written comes back as -1.
    entity.emplace(table->descriptor_id()->str(), ColorId(table->active_palette()), table->account_bound(),
                   std::move(metadata));
    return true;
}

ClothingEntity ClothingEntity::WithColor(ColorId colorId) const {
    return ClothingEntity(_descriptorId, colorId, _isAccountBound, _metadata);
}

// Goes through the constructor, so the copy starts without a cached key; the binding is part of
// the key, and one carried over would be wrong.
ClothingEntity ClothingEntity::WithAccountBound(bool accountBound) const {
    return ClothingEntity(_descriptorId, _colorId, accountBound, _metadata);
}

ClothingEntity ClothingEntity::WithMetadata(std::shared_ptr<const ItemMetaData> metadata,
                                            bool accountBound) const {
    return ClothingEntity(_descriptorId, _colorId, accountBound, std::move(metadata));
}

// Colour is left out, so the same piece in palettes 1 and 2 has one key, while a different binding
// or stack id gives another. The reference points into this entity and must not outlive it.
const ItemKey& ClothingEntity::Key() const {
    if (!_key) {
        const std::string* stack = _metadata ? _metadata->StackId() : nullptr;
        _key.emplace(ItemType::Clothing, _descriptorId, _isAccountBound,
                     stack ? std::optional<std::string>(*stack) : std::nullopt);
    }
    return *_key;
}

flatbuffers::Offset<fbs::clothing::ClothingEntity> ClothingEntity::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // FlatBuffers cannot nest building, so the string and the metadata are finished before the
    // table starts. A missing id is written as an empty string and therefore reads back as
    // present.
    const auto id = builder.CreateString(_descriptorId ? *_descriptorId : std::string());
    const flatbuffers::Offset<fbs::item::ItemMetadata> metadata =
        _metadata ? _metadata->Serialize(builder) : flatbuffers::Offset<fbs::item::ItemMetadata>();
    // Only the low byte of the colour is sent: -1 becomes 255 and is stored as the signed byte -1,
    // while 300 would become 44.
    return fbs::clothing::CreateClothingEntity(builder, id, 0, static_cast<int8_t>(_colorId.Raw & 0xFF),
                                               _isAccountBound, metadata);
}

// Unlike the key, the hash includes the colour, so recoloured copies of one piece feed different
// values into it.
void ClothingEntity::AppendHash(HashBuilder& hash) const {
    hash.AddString(_descriptorId ? std::optional<std::string_view>(*_descriptorId) : std::nullopt)
        .AddInt(_colorId.Raw)
        .AddBool(_isAccountBound);
    if (_metadata)
        _metadata->AppendHash(hash);
}

}  // namespace ql
