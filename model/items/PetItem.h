#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "model/items/CharacterDescriptor.h"
#include "model/items/Item.h"

namespace fbs::character {
struct CharacterItem;
}

namespace ql {

class ClothingItem;
class GameItem;
class PetInfo;

// An owned pet: one side (tradable or account-bound) of the server's pet
// record, with its individual info. Its id is the species id and the pet's
// stack id ("cat_7").
class PetItem final : public TypedItem<CharacterDescriptor> {
public:
    // The info is read with the registered descriptor provider.
    PetItem(const fbs::character::CharacterItem& item,
            const std::shared_ptr<const CharacterDescriptor>& descriptor, bool accountBound);
    // A species without an individual pet: one, not starred.
    explicit PetItem(const std::shared_ptr<const CharacterDescriptor>& descriptor);
    // The game item must describe a cached pet species: MissingDescriptor-
    // Exception when not cached, InvalidOperationException for another kind.
    explicit PetItem(const GameItem& gameItem);

    // Counts, times, binding and id taken over, the info copied.
    // ArgumentNullException when the source has no info.
    static std::shared_ptr<PetItem> CopyOf(const PetItem& item);

    ItemType Type() const override { return ItemType::Pet; }
    bool IsAccountBound() const override { return _accountBound; }
    const ItemMetaData* Metadata() const override { return _metadata.get(); }
    const std::string* StackId() const override { return GetStackId(); }
    // The pet's own rarity when its info overrides the species'.
    ItemRarity Rarity() const override;

    const std::shared_ptr<const ItemMetaData>& SharedMetadata() const { return _metadata; }
    const std::shared_ptr<PetInfo>& Info() const { return _info; }
    const std::string& Id() const { return _id; }
    bool IsNFT() const;
    std::chrono::system_clock::time_point EquippedAt() const { return _equippedAt; }

    // The numbered copy's stack id, else the pet's when not empty, else null.
    const std::string* GetStackId() const;

    // Whether the clothing fits this species (or its parent); humanoid
    // clothing never does.
    bool MatchesClothingItem(const ClothingItem& item) const;
    // Whether the clothing's descriptor is in the pet's own inventory.
    bool HasBoundItem(const ClothingItem& item) const;

private:
    PetItem(const PetItem& source, std::shared_ptr<PetInfo> info);

    bool _accountBound = false;
    std::shared_ptr<const ItemMetaData> _metadata;
    std::chrono::system_clock::time_point _equippedAt{};
    std::shared_ptr<PetInfo> _info;
    std::string _id;
};

}  // namespace ql
