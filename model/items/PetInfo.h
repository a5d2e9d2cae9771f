#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/ClothingEntity.h"
#include "model/items/ItemRarity.h"

namespace fbs::character {
struct CharacterInfo;
}

namespace ql {

class CharacterInventoryItem;
class ClothingItem;
class GameItem;
class ICachedDescriptorProvider;
class Outfit;

// The per-pet replacement of the species' name, rarity and pictures, kept
// apart from the buffer it came in.
struct PetDescriptorOverride {
    std::optional<std::string> Name;
    ItemRarity Rarity = ItemRarity::None;
    std::optional<std::string> ThumbnailUrl;
    std::optional<std::string> ImageUrl;
};

// One individual pet: which pet of its species (the stack id), its name,
// the traits it always wears, the clothing it has on and the clothing bound
// to it. Changed in place by the closet; main thread only.
class PetInfo {
public:
    // Clothing of the pet's inventory whose descriptor the provider has not
    // cached is skipped with a warning.
    PetInfo(const fbs::character::CharacterInfo& pet, const ICachedDescriptorProvider* provider);
    // The outfit's pieces become the traits; nothing equipped or bound.
    PetInfo(std::string name, std::string stackId, std::shared_ptr<Outfit> outfit);

    // Independent lists and a fresh outfit with the fallbacks; the
    // descriptor override is not carried over.
    static std::shared_ptr<PetInfo> CopyOf(const PetInfo& info);

    PetInfo(const PetInfo&) = delete;
    PetInfo& operator=(const PetInfo&) = delete;

    const std::string& StackId() const { return _stackId; }
    const std::string& Name() const { return _name; }
    const std::shared_ptr<Outfit>& GetOutfit() const { return _outfit; }
    const std::vector<ClothingEntity>& Traits() const { return _traits; }
    const std::vector<ClothingEntity>& Equipped() const { return _equipped; }
    const std::vector<std::shared_ptr<CharacterInventoryItem>>& InventoryItems() const {
        return _inventoryItems;
    }
    const std::optional<PetDescriptorOverride>& DescriptorInfoOverride() const { return _override; }
    std::optional<ItemRarity> RarityOverride() const;

    // Name, stack id, inventory, override, traits and equipped clothing from
    // the record, then the outfit.
    void UpdateInfo(const fbs::character::CharacterInfo& pet, const ICachedDescriptorProvider* provider);
    void UpdateName(std::string name) { _name = std::move(name); }
    // The equipped clothing with every trait not already worn put in front.
    void UpdateOutfit();
    void SetOutfit(std::shared_ptr<Outfit> outfit) { _outfit = std::move(outfit); }

    bool IsEquipped(const ItemKey& key) const;
    bool IsEquipped(const GameItem& item) const;
    bool IsEquipped(const ClothingItem& item) const;
    bool IsEquipped(const ClothingEntity& entity) const;
    // Neither rebuilds the outfit: the caller runs UpdateOutfit after a batch.
    void EquipItem(const ClothingEntity& entity) { _equipped.push_back(entity); }
    // Removes the first equipped piece with the entity's key.
    void UnequipItem(const ClothingEntity& entity);

    // The pet inventory's order on screen: equipped pieces first in the
    // order worn, then by rarity, rarest first, then by name.
    int InventoryItemsSorter(const CharacterInventoryItem* a, const CharacterInventoryItem* b) const;

    // The inventory; when nothing in it is marked equipped yet pieces are
    // worn, the worn ones (as equipped, bound items) come first.
    std::vector<std::shared_ptr<CharacterInventoryItem>> GetAllInventoryItems() const;
    // The worn pieces whose descriptors are cached, as equipped, bound
    // items; the others are skipped with a warning.
    std::vector<std::shared_ptr<CharacterInventoryItem>> GetEquippedInventoryItems(
        const ICachedDescriptorProvider* provider) const;

    flatbuffers::Offset<fbs::character::CharacterInfo> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;

private:
    PetInfo() = default;
    void CreateOutfit(const fbs::character::CharacterInfo& pet);

    std::string _stackId;
    std::string _name;
    std::shared_ptr<Outfit> _outfit;
    std::vector<ClothingEntity> _traits;
    std::vector<ClothingEntity> _equipped;
    std::vector<std::shared_ptr<CharacterInventoryItem>> _inventoryItems;
    std::optional<PetDescriptorOverride> _override;
};

}  // namespace ql
