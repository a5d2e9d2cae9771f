#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/content/ObjectId.h"
#include "model/items/ClothingEntity.h"
#include "model/items/ClothingTypes.h"

namespace fbs::clothing {
struct ClothingEntityList;
}
namespace fbs::character {
struct CharacterEntity;
}

namespace ql {

class ClothingDescriptor;
class ClothingItem;
class ICachedDescriptorProvider;
class PetEntity;
class PetItem;

// What an avatar wears: clothing pieces in draw order and, optionally, a pet
// that walks along. Treated as a value once built: its content id is worked
// out on first use and kept, and renderers and room characters compare that
// id to tell whether a look changed. Main thread only.
class Outfit {
public:
    Outfit() = default;
    // With a provider, pieces whose descriptor it has not cached are
    // dropped (nothing is loaded).
    Outfit(std::vector<ClothingEntity> clothing, bool includeFallbacks,
           const ICachedDescriptorProvider* provider = nullptr);
    Outfit(std::vector<ClothingEntity> clothing, std::shared_ptr<PetEntity> pet, bool includeFallbacks,
           const ICachedDescriptorProvider* provider = nullptr);
    // One piece per id: colour 0, not account-bound, no metadata.
    Outfit(std::span<const std::string> descriptorIds, bool includeFallbacks,
           const ICachedDescriptorProvider* provider = nullptr);
    // One piece per item, colour -1 (each piece's own).
    Outfit(std::span<const std::shared_ptr<ClothingItem>> items, bool includeFallbacks,
           const ICachedDescriptorProvider* provider = nullptr);

    // The wire form, which carries no fallback flag: such outfits always
    // include the fallbacks. Elements that cannot be read are skipped.
    // ArgumentNullException when the list is missing.
    static std::shared_ptr<Outfit> Read(const fbs::clothing::ClothingEntityList* list,
                                        std::shared_ptr<PetEntity> pet);
    // The same with the pet's wire form; a pet that cannot be read is
    // dropped with a warning.
    static std::shared_ptr<Outfit> Read(const fbs::clothing::ClothingEntityList* list,
                                        const fbs::character::CharacterEntity* pet, bool includeFallbacks);

    // The id Read(list, no pet) gives, without building the outfit: a known
    // look is recognised with no allocation.
    static ObjectId ReadId(const fbs::clothing::ClothingEntityList& list);

    // "body-flesh" in colour 0 with the fallbacks; made once.
    static const std::shared_ptr<const Outfit>& Default();

    std::span<const ClothingEntity> Clothing() const { return _clothing; }
    std::size_t ClothingCount() const { return _clothing.size(); }
    // IndexOutOfRangeException past the end.
    const ClothingEntity& operator[](std::size_t index) const;

    bool IncludeFallbacks() const { return _includeFallbacks; }
    void SetIncludeFallbacks(bool includeFallbacks);
    const std::shared_ptr<PetEntity>& Pet() const { return _pet; }
    void SetPet(std::shared_ptr<PetEntity> pet);

    // FNV-1a over the fallback flag, every piece in order and the pet
    // outfit's id; word A is 1.
    const ObjectId& Id() const;
    int32_t GetHashCode() const { return Id().GetHashCode(); }
    // Equal content ids. Null equals only null.
    static bool Equals(const Outfit* a, const Outfit* b);
    friend bool operator==(const Outfit& a, const Outfit& b) { return a.Id() == b.Id(); }

    // The pieces only; a pet travels beside the list.
    flatbuffers::Offset<fbs::clothing::ClothingEntityList> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;

    // Whether a piece with the item's key is worn.
    bool IsEquipped(const ClothingItem& item) const;
    // Whether the item is the pet worn; with no pet and no item, true.
    bool IsEquipped(const PetItem* item) const;

    // A new outfit without the entity and, when the provider has both
    // descriptors cached, the piece linked to it (a hair front's hair back).
    std::shared_ptr<Outfit> RemoveClothing(const ClothingEntity& entity,
                                           const ICachedDescriptorProvider* provider) const;
    // Keeps only the pieces described among `descriptors` with a type other
    // than `type`, in place.
    Outfit& RemoveClothingOfType(ClothingType type,
                                 std::span<const std::shared_ptr<const ClothingDescriptor>> descriptors);
    // Drops the pieces whose descriptor id is in the set, in place.
    Outfit& RemoveClothingFromSet(const std::unordered_set<std::string>& descriptorIds);

    // The required pieces not already worn (by key) go first, in their
    // order; worn pieces are neither moved nor doubled.
    static std::shared_ptr<Outfit> PrependRequiredClothes(std::span<const ClothingEntity> clothing,
                                                          std::span<const ClothingEntity> required);

    // The first piece that sets the body size.
    std::optional<ClothingEntity> BodySize() const;

private:
    void ReplaceClothing(std::vector<ClothingEntity> clothing);

    std::vector<ClothingEntity> _clothing;
    bool _includeFallbacks = false;
    std::shared_ptr<PetEntity> _pet;
    mutable std::optional<ObjectId> _id;
    mutable std::optional<std::unordered_set<ItemKey, ItemKeyHash>> _equippedKeys;
};

using OutfitPtr = std::shared_ptr<Outfit>;

}  // namespace ql
