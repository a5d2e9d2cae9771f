#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "model/items/ClothingDescriptor.h"
#include "model/items/ClothingEntity.h"
#include "model/items/Item.h"

namespace fbs::clothing {
struct ClothingItem;
}
namespace fbs::character {
struct CharacterInventoryItem;
}

namespace ql {

class GameItem;

// An owned clothing piece: the counts of one side (tradable or
// account-bound) of the server's record, the colour last chosen for it and
// the copy's collectible metadata.
class ClothingItem : public TypedItem<ClothingDescriptor> {
public:
    // One side of the wire record: the account-bound counters, star and
    // times, or the tradable ones. MissingDescriptorException when the
    // descriptor is not cached.
    ClothingItem(const fbs::clothing::ClothingItem& item, bool accountBound, bool isInRemoteInventory);
    // The same with the record's descriptor just read from the cache, so
    // that both sides of a record share one read.
    ClothingItem(const fbs::clothing::ClothingItem& item, const std::shared_ptr<const ClothingDescriptor>& cached,
                 bool accountBound, bool isInRemoteInventory);
    // One copy of a worn piece, in the entity's colour.
    ClothingItem(const ClothingEntity& entity, const std::shared_ptr<const ClothingDescriptor>& descriptor);
    // One copy of the descriptor, not starred.
    ClothingItem(const std::shared_ptr<const ClothingDescriptor>& descriptor, bool accountBound,
                 std::shared_ptr<const ItemMetaData> metadata, bool isInRemoteInventory);
    // The game item's amount, binding and metadata. Its descriptor must be a
    // cached clothing descriptor: MissingDescriptorException when it is not
    // cached, InvalidOperationException when it is of another kind.
    ClothingItem(const GameItem& gameItem, bool isInRemoteInventory);

    ItemType Type() const override { return ItemType::Clothing; }
    bool IsAccountBound() const override { return _accountBound; }
    const ItemMetaData* Metadata() const override { return _metadata.get(); }
    // The numbered copy's stack id; null for an unnumbered piece.
    const std::string* StackId() const override;

    const std::shared_ptr<const ItemMetaData>& SharedMetadata() const { return _metadata; }
    int32_t OwnedAmount() const { return Count(); }
    bool IsNFI() const;
    // -1 unless the piece is numbered.
    int32_t NFINumber() const;
    bool IsNFT() const;
    bool CanBeStarred() const { return !IsNFT(); }
    // A hair back, which is worn only with the hair front it is linked to.
    bool IsLinked() const;

    std::chrono::system_clock::time_point WornAt() const { return _wornAt; }
    int32_t WornAmount() const { return _wornAmount; }
    int32_t ActivePalette() const { return _activePalette; }
    void SetActivePalette(int32_t palette) { _activePalette = palette; }
    // The item of the linked descriptor, which the inventory sets.
    const std::shared_ptr<ClothingItem>& LinkedItem() const { return _linkedItem; }
    void SetLinkedItem(std::shared_ptr<ClothingItem> item) { _linkedItem = std::move(item); }

private:
    void ReadSide(const fbs::clothing::ClothingItem& item, bool isInRemoteInventory);

    bool _accountBound = false;
    std::shared_ptr<const ItemMetaData> _metadata;
    std::chrono::system_clock::time_point _wornAt{};
    int32_t _wornAmount = 0;
    int32_t _activePalette = 0;
    std::shared_ptr<ClothingItem> _linkedItem;
};

// A piece in a pet's own inventory, with its wearable form.
class CharacterInventoryItem final : public ClothingItem {
public:
    CharacterInventoryItem(const fbs::character::CharacterInventoryItem& item,
                           const std::shared_ptr<const ClothingDescriptor>& descriptor);
    // The item's descriptor, binding and colour; no metadata, since a pet's
    // pieces are never numbered.
    CharacterInventoryItem(const ClothingItem& item, bool equipped, bool characterBound);

    bool Equipped() const { return _equipped; }
    void SetEquipped(bool equipped) { _equipped = equipped; }
    bool IsCharacterBound() const { return _isCharacterBound; }
    void SetIsCharacterBound(bool bound) { _isCharacterBound = bound; }
    const ClothingEntity& Entity() const { return _entity; }
    void SetEntity(ClothingEntity entity) { _entity = std::move(entity); }

    // Sets the two flags; the entity stays as it was made.
    void UpdateItem(bool equipped, bool characterBound);

    // Writes the binding to the pet even when false: the wire's default is
    // true.
    flatbuffers::Offset<fbs::character::CharacterInventoryItem> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;

private:
    bool _equipped = false;
    bool _isCharacterBound = false;
    ClothingEntity _entity;
};

}  // namespace ql
