/*
 * Builds, compares, edits and serializes the look of an avatar. The public constructors funnel
 * into one that can filter the pieces by cached descriptors, and the wire readers go through the
 * same path without a filter. Two lazy caches hang on the piece list: the content id, used for
 * equality, and the set of worn keys, used by IsEquipped. Whatever changes a hashed input must
 * reset the id, and whatever changes the pieces must reset both, which ReplaceClothing does for
 * the in-place removals. The other edits return a new outfit and leave the source alone.
 */
#include "model/items/Outfit.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <unordered_map>

#include "base/Exceptions.h"
#include "core/HashBuilder.h"
#include "core/Log.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/ClothingItem.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/Item.h"
#include "model/items/ItemMetaData.h"
#include "model/items/PetEntity.h"
#include "model/items/PetItem.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Without a provider the list passes through untouched, even pieces with no descriptor id. With
// one, a piece needs an id and a cached descriptor to stay: if only a and c are cached, [a, b, c]
// becomes [a, c]. The survivors keep their order, which is the draw order and part of the content
// id.
std::vector<ClothingEntity> WithCachedDescriptors(std::vector<ClothingEntity> clothing,
                                                  const ICachedDescriptorProvider* provider) {
    if (!provider)
        return clothing;
    std::erase_if(clothing, [provider](const ClothingEntity& entity) {
        std::shared_ptr<const ClothingDescriptor> descriptor;
        return !entity.DescriptorId() ||
               !CachedDescriptorLookups::TryGetDescriptor(provider, *entity.DescriptorId(), descriptor);
    });
    return clothing;
}

std::vector<ClothingEntity> ReadEntities(const fbs::clothing::ClothingEntityList& list) {
    std::vector<ClothingEntity> clothing;
    const auto* entities = list.entities();
    // FlatBuffers gives null for an absent vector, which counts here as an empty list.
    if (!entities)
        return clothing;
    clothing.reserve(entities->size());
    std::optional<ClothingEntity> entity;
    for (const auto* table : *entities)
        if (ClothingEntity::TryRead(table, entity))
            clothing.push_back(std::move(*entity));
    return clothing;
}

// The low half of the hash becomes the second word and the high half the third. Going through
// uint32_t keeps the bits as they are: 0x00000001FFFFFFFF gives (1, -1, 1).
ObjectId IdOfHash(uint64_t value) {
    return ObjectId(1, static_cast<int32_t>(static_cast<uint32_t>(value)),
                    static_cast<int32_t>(static_cast<uint32_t>(value >> 32)));
}

}  // namespace

Outfit::Outfit(std::vector<ClothingEntity> clothing, bool includeFallbacks,
               const ICachedDescriptorProvider* provider)
    : _clothing(WithCachedDescriptors(std::move(clothing), provider)), _includeFallbacks(includeFallbacks) {}

Outfit::Outfit(std::vector<ClothingEntity> clothing, std::shared_ptr<PetEntity> pet, bool includeFallbacks,
               const ICachedDescriptorProvider* provider)
    : Outfit(std::move(clothing), includeFallbacks, provider) {
    // A delegating constructor cannot also initialize members, so the pet is set afterwards. No id
    // has been worked out yet, so there is nothing to reset.
    _pet = std::move(pet);
}

Outfit::Outfit(std::span<const std::string> descriptorIds, bool includeFallbacks,
               const ICachedDescriptorProvider* provider)
    : Outfit(
          [&] {
              std::vector<ClothingEntity> clothing;
              clothing.reserve(descriptorIds.size());
              for (const std::string& id : descriptorIds)
                  clothing.emplace_back(id, ColorId::Default());
              return clothing;
          }(),
          includeFallbacks, provider) {}

Outfit::Outfit(std::span<const std::shared_ptr<ClothingItem>> items, bool includeFallbacks,
               const ICachedDescriptorProvider* provider)
    : Outfit(
          [&] {
              std::vector<ClothingEntity> clothing;
              clothing.reserve(items.size());
              // Null items are skipped, so the outfit may hold fewer pieces than the span.
              for (const auto& item : items)
                  if (item)
                      clothing.emplace_back(*item, -1);
              return clothing;
          }(),
          includeFallbacks, provider) {}

std::shared_ptr<Outfit> Outfit::Read(const fbs::clothing::ClothingEntityList* list,
                                     std::shared_ptr<PetEntity> pet) {
    if (!list)
        throw base::ArgumentNullException(base::Parameter{"list"});
    return std::make_shared<Outfit>(ReadEntities(*list), std::move(pet), true);
}

std::shared_ptr<Outfit> Outfit::Read(const fbs::clothing::ClothingEntityList* list,
                                     const fbs::character::CharacterEntity* pet, bool includeFallbacks) {
    if (!list)
        throw base::ArgumentNullException(base::Parameter{"list"});
    std::shared_ptr<PetEntity> petEntity;
    if (pet) {
        // Only the pet is guarded. If its constructor throws, petEntity stays null and the outfit
        // is still built with its clothing.
        try {
            const auto provider = ItemDescriptorProvider();
            petEntity = std::make_shared<PetEntity>(*pet, provider.get());
        } catch (const std::exception&) {
            const auto* id = pet->descriptor_id();
            Log::Warning("Invalid pet entity for pet '" + (id ? id->str() : std::string()) + "'");
        }
    }
    return std::make_shared<Outfit>(ReadEntities(*list), std::move(petEntity), includeFallbacks);
}

ObjectId Outfit::ReadId(const fbs::clothing::ClothingEntityList& list) {
    // The same fields, in the same order, as Id() over the entities that
    // ReadEntities keeps.
    HashBuilder hash = HashBuilder::Create();
    // Stands for the fallback flag, which Read without a wire pet sets to true. An outfit with the
    // flag off hashes false here, so its id is not expected to match this one.
    hash.AddBool(true);
    if (const auto* entities = list.entities()) {
        for (const auto* table : *entities) {
            // This must skip the same elements that ReadEntities drops. One piece more or less
            // would change the hash, and a known look would no longer be recognised.
            if (!table || !table->descriptor_id())
                continue;
            hash.AddString(table->descriptor_id()->string_view())
                .AddInt(ColorId(table->active_palette()).Raw)
                .AddBool(table->account_bound());
            if (table->metadata())
                ItemMetaData(*table->metadata()).AppendHash(hash);
        }
    }
    return IdOfHash(hash.ToHash());
}

const std::shared_ptr<const Outfit>& Outfit::Default() {
    // No provider is passed, so the piece stays even when its descriptor is not cached. The one
    // instance is shared by all callers and is const, so none of them can change its pet or pieces
    // through it.
    static const std::shared_ptr<const Outfit> outfit = std::make_shared<const Outfit>(
        std::vector<ClothingEntity>{ClothingEntity(std::string("body-flesh"), ColorId::Default())}, true);
    return outfit;
}

const ClothingEntity& Outfit::operator[](std::size_t index) const {
    if (index >= _clothing.size())
        throw base::IndexOutOfRangeException();
    return _clothing[index];
}

void Outfit::SetIncludeFallbacks(bool includeFallbacks) {
    // Setting the same value again keeps the id already worked out. The worn keys do not depend on
    // the flag and stay either way.
    if (includeFallbacks != _includeFallbacks)
        _id.reset();
    _includeFallbacks = includeFallbacks;
}

void Outfit::SetPet(std::shared_ptr<PetEntity> pet) {
    // The pet's outfit is part of the id.
    _pet = std::move(pet);
    // The worn keys need no reset: they cover clothing only, and the pet overload of IsEquipped
    // reads _pet directly.
    _id.reset();
}

// Worked out on the first call and kept until a setter or ReplaceClothing resets it. Pieces are
// hashed in sequence, so the same pieces in another order are another look. The pet counts through
// its outfit's own id, which is obtained by the same method.
const ObjectId& Outfit::Id() const {
    if (!_id) {
        HashBuilder hash = HashBuilder::Create();
        hash.AddBool(_includeFallbacks);
        for (const ClothingEntity& entity : _clothing)
            entity.AppendHash(hash);
        if (_pet && _pet->GetOutfit())
            AddObjectId(hash, _pet->GetOutfit()->Id());
        _id.emplace(IdOfHash(hash.ToHash()));
    }
    return *_id;
}

bool Outfit::Equals(const Outfit* a, const Outfit* b) {
    // Covers two nulls as well as the same object, so after the next check both pointers can be
    // dereferenced.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->Id() == b->Id();
}

flatbuffers::Offset<fbs::clothing::ClothingEntityList> Outfit::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> entities;
    entities.reserve(_clothing.size());
    // Each entity is finished before the vector is started, and the vector before the list table,
    // because FlatBuffers does not allow nested building.
    for (const ClothingEntity& entity : _clothing)
        entities.push_back(entity.Serialize(builder));
    return fbs::clothing::CreateClothingEntityList(builder, builder.CreateVector(entities));
}

bool Outfit::IsEquipped(const ClothingItem& item) const {
    // The set is built from the pieces on the first question, so later ones cost a single lookup,
    // for example when a whole closet is checked against one outfit.
    if (!_equippedKeys) {
        _equippedKeys.emplace();
        for (const ClothingEntity& entity : _clothing)
            _equippedKeys->insert(entity.Key());
    }
    return _equippedKeys->contains(ItemKey::Of(item));
}

bool Outfit::IsEquipped(const PetItem* item) const {
    // With either side missing, the answer is true only when both are: no item matches no pet, but
    // no item does not match a worn pet.
    if (!item || !_pet)
        return !item && !_pet;
    return _pet->Key() == ItemKey::Of(*item);
}

std::shared_ptr<Outfit> Outfit::RemoveClothing(const ClothingEntity& entity,
                                               const ICachedDescriptorProvider* provider) const {
    std::vector<ItemKey> keys{entity.Key()};
    std::shared_ptr<const ClothingDescriptor> descriptor;
    if (entity.DescriptorId() &&
        CachedDescriptorLookups::TryGetDescriptor(provider, *entity.DescriptorId(), descriptor)) {
        std::shared_ptr<const ClothingDescriptor> linked;
        const std::string* linkedId = descriptor->LinkedId();
        if (linkedId && !linkedId->empty() &&
            CachedDescriptorLookups::TryGetDescriptor(provider, *linkedId, linked)) {
            // The linked piece is looked for with the removed entity's type, binding and stack id;
            // only the descriptor id differs. A linked piece worn with another binding or stack
            // therefore stays.
            const ItemKey& key = entity.Key();
            keys.emplace_back(key.Type(), linked->Id(), key.IsAccountBound(), key.StackId());
        }
    }
    std::vector<ClothingEntity> kept;
    kept.reserve(_clothing.size());
    for (const ClothingEntity& worn : _clothing)
        if (std::find(keys.begin(), keys.end(), worn.Key()) == keys.end())
            kept.push_back(worn);
    // The new outfit shares this one's pet and has the fallbacks on, whatever this outfit's own
    // flag is.
    return std::make_shared<Outfit>(std::move(kept), _pet, true);
}

Outfit& Outfit::RemoveClothingOfType(ClothingType type,
                                     std::span<const std::shared_ptr<const ClothingDescriptor>> descriptors) {
    std::unordered_map<std::string, ClothingType> types;
    // When two descriptors have the same id, the first one decides the type, since try_emplace
    // does not overwrite.
    for (const auto& descriptor : descriptors)
        if (descriptor)
            types.try_emplace(descriptor->Id(), descriptor->ClothingType());
    std::vector<ClothingEntity> kept;
    for (const ClothingEntity& entity : _clothing) {
        if (!entity.DescriptorId())
            continue;
        const auto found = types.find(*entity.DescriptorId());
        // A piece needs a known type to stay. With shirt and hat described as different types and
        // a third piece not described, removing the shirt's type leaves only the hat.
        if (found != types.end() && found->second != type)
            kept.push_back(entity);
    }
    ReplaceClothing(std::move(kept));
    return *this;
}

Outfit& Outfit::RemoveClothingFromSet(const std::unordered_set<std::string>& descriptorIds) {
    std::vector<ClothingEntity> kept;
    for (const ClothingEntity& entity : _clothing)
        if (!entity.DescriptorId() || !descriptorIds.contains(*entity.DescriptorId()))
            kept.push_back(entity);
    ReplaceClothing(std::move(kept));
    return *this;
}

void Outfit::ReplaceClothing(std::vector<ClothingEntity> clothing) {
    // The filtered outfit is another look: its id and worn keys are worked
    // out again on their next read.
    _clothing = std::move(clothing);
    _id.reset();
    _equippedKeys.reset();
}

std::shared_ptr<Outfit> Outfit::PrependRequiredClothes(std::span<const ClothingEntity> clothing,
                                                       std::span<const ClothingEntity> required) {
    std::vector<ClothingEntity> pieces(clothing.begin(), clothing.end());
    std::unordered_set<ItemKey, ItemKeyHash> worn;
    for (const ClothingEntity& entity : pieces)
        worn.insert(entity.Key());
    // Counts the pieces put in front so far, so that they keep the order of `required`: clothing
    // [c, d] with required [a, c, b] gives [a, b, c, d]. The position is an index because
    // inserting may move the vector's storage and invalidate iterators.
    std::size_t insertAt = 0;
    for (const ClothingEntity& entity : required) {
        if (worn.contains(entity.Key()))
            continue;
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(insertAt), entity);
        ++insertAt;
    }
    return std::make_shared<Outfit>(std::move(pieces), true);
}

// Recognises the piece by its id prefix alone, so no descriptor has to be cached. The result is a
// copy and stays valid when the outfit changes.
std::optional<ClothingEntity> Outfit::BodySize() const {
    const std::string_view prefix = ClothingDescriptor::LocalBodySizeIdPrefix;
    for (const ClothingEntity& entity : _clothing)
        if (entity.DescriptorId() && entity.DescriptorId()->starts_with(prefix))
            return entity;
    return std::nullopt;
}

}  // namespace ql
