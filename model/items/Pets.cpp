/*
 * Turns the server's pet records into individual pets, owned pet items and pet entities, and
 * writes infos and entities back to FlatBuffers. A record goes through PetInfo::UpdateInfo, which
 * fills the inventory, the override and the trait and equipped lists, then derives the outfit from
 * the last two. PetItem and PetEntity hold that info by shared pointer, so a change made through
 * one holder is visible to the others, except for the id and outfit that PetEntity caches in
 * Initialize. After EquipItem or UnequipItem the outfit still shows the old clothing until
 * UpdateOutfit runs.
 */
#include <flatbuffers/flatbuffers.h>

#include <algorithm>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "model/items/ClothingItem.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/GameItem.h"
#include "model/items/ItemMetaData.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "model/items/PetItem.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// FlatBuffers hands out a null pointer for a string that was not written; here that becomes an
// empty string, so absent and empty can no longer be told apart.
std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Keeps absent apart from empty, which the override needs: a missing field means the species' own
// value is not replaced.
std::optional<std::string> OptionalStr(const flatbuffers::String* text) {
    return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

// Relies on system_clock counting from the Unix epoch. A field of 0 therefore becomes the epoch
// itself, not a missing time.
std::chrono::system_clock::time_point FromUnixSeconds(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// An absent list is an empty one; unreadable pieces are left out.
std::vector<ClothingEntity> CreateClothingEntityList(const fbs::clothing::ClothingEntityList* list) {
    std::vector<ClothingEntity> clothing;
    if (!list || !list->entities())
        return clothing;
    // One slot is reused for the whole loop. It is moved from after each success, so a piece is
    // taken only when TryRead has just filled it again.
    std::optional<ClothingEntity> entity;
    for (const auto* table : *list->entities())
        if (ClothingEntity::TryRead(table, entity))
            clothing.push_back(std::move(*entity));
    return clothing;
}

// Takes entities that are already written, because FlatBuffers does not allow a table to be
// started while the vector is being built.
flatbuffers::Offset<fbs::clothing::ClothingEntityList> WriteEntityList(
    flatbuffers::FlatBufferBuilder& builder,
    const std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>>& entities) {
    return fbs::clothing::CreateClothingEntityList(builder, builder.CreateVector(entities));
}

// Finishes each clothing table first and collects the offsets in list order, so the worn order
// survives a round trip.
std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> WriteEntities(
    flatbuffers::FlatBufferBuilder& builder, const std::vector<ClothingEntity>& clothing) {
    std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> offsets;
    offsets.reserve(clothing.size());
    for (const ClothingEntity& entity : clothing)
        offsets.push_back(entity.Serialize(builder));
    return offsets;
}

void WarnMissingClothing(const std::string& descriptorId) {
    Log::Warning("Missing pet clothing descriptor: " + descriptorId);
}

std::shared_ptr<const CharacterDescriptor> CharacterDescriptorOf(const GameItem& gameItem) {
    const DescriptorPtr descriptor = gameItem.Descriptor();
    if (!descriptor)
        throw MissingDescriptorException(gameItem.Id);
    // The cast shares ownership with the game item's descriptor, so the species stays alive as
    // long as the pet built on it.
    auto species = std::dynamic_pointer_cast<const CharacterDescriptor>(descriptor);
    if (!species)
        throw base::InvalidOperationException("Specified cast is not valid.");
    return species;
}

}  // namespace

// ---- PetInfo ---------------------------------------------------------------

PetInfo::PetInfo(const fbs::character::CharacterInfo& pet, const ICachedDescriptorProvider* provider) {
    UpdateInfo(pet, provider);
}

PetInfo::PetInfo(std::string name, std::string stackId, std::shared_ptr<Outfit> outfit)
    : _stackId(std::move(stackId)), _name(std::move(name)), _outfit(std::move(outfit)) {
    // The pieces are copied into the traits because UpdateOutfit rebuilds the outfit from the two
    // lists alone; without this the given outfit would be lost on the first rebuild. A null outfit
    // leaves the traits empty.
    if (_outfit)
        _traits.assign(_outfit->Clothing().begin(), _outfit->Clothing().end());
}

std::shared_ptr<PetInfo> PetInfo::CopyOf(const PetInfo& info) {
    std::shared_ptr<PetInfo> copy(new PetInfo());
    copy->_name = info._name;
    copy->_stackId = info._stackId;
    // The list is new but its elements are shared pointers, so both pets refer to the same
    // inventory item objects. Traits and equipped pieces are copied by value.
    copy->_inventoryItems = info._inventoryItems;
    copy->_traits = info._traits;
    copy->_equipped = info._equipped;
    std::vector<ClothingEntity> clothing;
    if (info._outfit)
        clothing.assign(info._outfit->Clothing().begin(), info._outfit->Clothing().end());
    copy->_outfit = std::make_shared<Outfit>(std::move(clothing), true);
    copy->UpdateOutfit();
    return copy;
}

// The presence of an override decides, not its contents: one that only changes the name still
// reports its Rarity, which may be None.
std::optional<ItemRarity> PetInfo::RarityOverride() const {
    if (!_override)
        return std::nullopt;
    return _override->Rarity;
}

void PetInfo::UpdateInfo(const fbs::character::CharacterInfo& pet,
                         const ICachedDescriptorProvider* provider) {
    _name = Str(pet.name());
    _stackId = Str(pet.stack_id());
    // The info can be refreshed in place, so the old inventory must go first or each update would
    // append the pieces again.
    _inventoryItems.clear();
    if (const auto* inventory = pet.inventory()) {
        for (const auto* item : *inventory) {
            if (!item || !item->descriptor_id())
                continue;
            const std::string id = item->descriptor_id()->str();
            std::shared_ptr<const ClothingDescriptor> descriptor;
            // A piece without a cached descriptor never enters the list, so GetAllInventoryItems,
            // PetItem::HasBoundItem and Serialize do not see it either.
            if (CachedDescriptorLookups::TryGetDescriptor(provider, id, descriptor))
                _inventoryItems.push_back(std::make_shared<CharacterInventoryItem>(*item, descriptor));
            else
                WarnMissingClothing(id);
        }
    }
    // Cleared before the check so that a record without an override also removes one left from an
    // earlier update.
    _override.reset();
    if (const auto* table = pet.override()) {
        _override.emplace();
        _override->Name = OptionalStr(table->name());
        _override->Rarity = ItemRarityExtensions::FromFlatBuffer(table->rarity());
        _override->ThumbnailUrl = OptionalStr(table->thumbnail_url());
        _override->ImageUrl = OptionalStr(table->image_url());
    }
    CreateOutfit(pet);
}

// Both lists must be replaced before UpdateOutfit runs, since it reads nothing else.
void PetInfo::CreateOutfit(const fbs::character::CharacterInfo& pet) {
    _traits = CreateClothingEntityList(pet.traits());
    _equipped = CreateClothingEntityList(pet.equipped());
    UpdateOutfit();
}

// Replaces the outfit pointer, including one set through SetOutfit. Whoever took the earlier
// pointer, such as a PetEntity, keeps the earlier outfit until it fetches again.
void PetInfo::UpdateOutfit() {
    _outfit = Outfit::PrependRequiredClothes(_equipped, _traits);
}

// The other overloads end here, so a match is purely by key. Only the equipped list is searched: a
// trait shows in the outfit yet counts as equipped only if it is in that list too.
bool PetInfo::IsEquipped(const ItemKey& key) const {
    return std::any_of(_equipped.begin(), _equipped.end(),
                       [&key](const ClothingEntity& entity) { return entity.Key() == key; });
}

bool PetInfo::IsEquipped(const GameItem& item) const {
    return IsEquipped(item.Key());
}

bool PetInfo::IsEquipped(const ClothingItem& item) const {
    return IsEquipped(ItemKey::Of(item));
}

bool PetInfo::IsEquipped(const ClothingEntity& entity) const {
    return IsEquipped(entity.Key());
}

// If the same key was equipped twice, one call removes one piece and IsEquipped stays true. An
// absent key changes nothing. The entity may be an element of the equipped list itself, as it is
// not read after the erase.
void PetInfo::UnequipItem(const ClothingEntity& entity) {
    const ItemKey& key = entity.Key();
    const auto found = std::find_if(_equipped.begin(), _equipped.end(),
                                    [&key](const ClothingEntity& worn) { return worn.Key() == key; });
    if (found != _equipped.end())
        _equipped.erase(found);
}

// Three-way result: negative puts a first, positive puts b first. A null item goes before any
// other, and the same pointer twice is equal.
int PetInfo::InventoryItemsSorter(const CharacterInventoryItem* a, const CharacterInventoryItem* b) const {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // Index in the worn order, found by key. With a hat and then a coat equipped, the hat gives 0
    // and the coat 1, so the hat comes first. An item marked equipped but missing from the list
    // gives -1 and goes before both.
    const auto position = [this](const CharacterInventoryItem& item) -> std::ptrdiff_t {
        const ItemKey& key = item.Entity().Key();
        const auto found = std::find_if(_equipped.begin(), _equipped.end(),
                                        [&key](const ClothingEntity& worn) { return worn.Key() == key; });
        return found == _equipped.end() ? -1 : found - _equipped.begin();
    };
    // Two equipped items are settled by position alone; rarity and name are compared only when
    // neither is equipped.
    if (a->Equipped() && b->Equipped()) {
        const auto pa = position(*a);
        const auto pb = position(*b);
        return pa < pb ? -1 : (pa > pb ? 1 : 0);
    }
    if (a->Equipped())
        return -1;
    if (b->Equipped())
        return 1;
    // Relies on the rarer value being the greater one in ItemRarity, hence the reversed result.
    const ItemRarity ra = a->Rarity();
    const ItemRarity rb = b->Rarity();
    if (ra != rb)
        return ra > rb ? -1 : 1;
    const int byName = a->Name().compare(b->Name());
    return byName < 0 ? -1 : (byName > 0 ? 1 : 0);
}

std::vector<std::shared_ptr<CharacterInventoryItem>> PetInfo::GetAllInventoryItems() const {
    const bool anyMarked = std::any_of(_inventoryItems.begin(), _inventoryItems.end(),
                                       [](const auto& item) { return item && item->Equipped(); });
    const auto provider = ItemDescriptorProvider();
    // The inventory is returned as it is when its marks already show what is worn, when nothing is
    // worn, or when no provider exists to look the worn pieces up.
    if (anyMarked || _equipped.empty() || !provider)
        return _inventoryItems;
    // The worn pieces are put into a local list, so the pet's stored inventory does not change.
    auto items = GetEquippedInventoryItems(provider.get());
    items.insert(items.end(), _inventoryItems.begin(), _inventoryItems.end());
    return items;
}

std::vector<std::shared_ptr<CharacterInventoryItem>> PetInfo::GetEquippedInventoryItems(
    const ICachedDescriptorProvider* provider) const {
    std::vector<std::shared_ptr<CharacterInventoryItem>> items;
    for (const ClothingEntity& entity : _equipped) {
        const std::string id = entity.DescriptorId().value_or(std::string());
        std::shared_ptr<const ClothingDescriptor> descriptor;
        if (!CachedDescriptorLookups::TryGetDescriptor(provider, id, descriptor)) {
            WarnMissingClothing(id);
            continue;
        }
        const ClothingItem worn(entity, descriptor);
        // Builds new items on each call, marked equipped and bound. They are not the objects in
        // the pet's inventory, so a caller should match them by key and not by pointer.
        items.push_back(std::make_shared<CharacterInventoryItem>(worn, true, true));
    }
    return items;
}

// Strings, vectors and inner tables have to be finished before CreateCharacterInfo starts the
// outer table, which is why everything is written into offsets first. The outfit is not written,
// as UpdateInfo derives it again from traits and equipped pieces.
flatbuffers::Offset<fbs::character::CharacterInfo> PetInfo::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    const auto traits = WriteEntities(builder, _traits);
    const auto equipped = WriteEntities(builder, _equipped);
    const auto stackId = builder.CreateString(_stackId);
    const auto name = builder.CreateString(_name);
    const auto traitList = WriteEntityList(builder, traits);
    const auto equippedList = WriteEntityList(builder, equipped);
    std::vector<flatbuffers::Offset<fbs::character::CharacterInventoryItem>> inventory;
    inventory.reserve(_inventoryItems.size());
    for (const auto& item : _inventoryItems)
        if (item)
            inventory.push_back(item->Serialize(builder));
    const auto inventoryVector = builder.CreateVector(inventory);
    // A null offset makes FlatBuffers leave the field out, so a pet without an override is read
    // back without one. The text helper below does the same for each missing string, matching
    // OptionalStr on the way in.
    flatbuffers::Offset<fbs::item::DescriptorInfoOverride> override;
    if (_override) {
        const auto text = [&builder](const std::optional<std::string>& value) {
            return value ? builder.CreateString(*value) : flatbuffers::Offset<flatbuffers::String>();
        };
        const auto overrideName = text(_override->Name);
        const auto thumbnail = text(_override->ThumbnailUrl);
        const auto image = text(_override->ImageUrl);
        override = fbs::item::CreateDescriptorInfoOverride(
            builder, overrideName, ItemRarityExtensions::ToFlatBuffer(_override->Rarity), thumbnail, image);
    }
    return fbs::character::CreateCharacterInfo(builder, stackId, name, traitList, equippedList,
                                               inventoryVector, override);
}

// ---- PetEntity -------------------------------------------------------------

PetEntity::PetEntity(const PetItem& pet)
    : _descriptorId(pet.DescriptorId()),
      _info(pet.Info()),
      _metadata(pet.SharedMetadata()),
      _isAccountBound(pet.IsAccountBound()) {
    Initialize();
}

PetEntity::PetEntity(std::string descriptorId, std::shared_ptr<PetInfo> info,
                     std::shared_ptr<const ItemMetaData> metadata)
    : _descriptorId(std::move(descriptorId)), _info(std::move(info)), _metadata(std::move(metadata)) {
    Initialize();
}

PetEntity::PetEntity(const fbs::character::CharacterEntity& pet, const ICachedDescriptorProvider* provider)
    : _descriptorId(Str(pet.descriptor_id())), _isAccountBound(pet.account_bound()) {
    if (pet.character_info())
        _info = std::make_shared<PetInfo>(*pet.character_info(), provider);
    if (pet.metadata())
        _metadata = std::make_shared<const ItemMetaData>(*pet.metadata());
    Initialize();
}

// Must run after every change of the info or its outfit, because the id and outfit are cached
// copies. Species "cat" with stack id "7" gives "cat_7"; without info the id is just "cat" and the
// outfit has no pieces. The binding is not part of this id, only of Key.
void PetEntity::Initialize() {
    if (_info) {
        _id = _descriptorId + "_" + _info->StackId();
        _outfit = _info->GetOutfit();
    } else {
        _id = _descriptorId;
        _outfit = std::make_shared<Outfit>(std::vector<ClothingEntity>{}, true);
    }
}

// The stack id separates two pets of one species, and the binding separates the tradable from the
// account-bound one. Without info the key names the species only.
ItemKey PetEntity::Key() const {
    return ItemKey(ItemType::Pet, _descriptorId, _isAccountBound,
                   _info ? std::optional<std::string>(_info->StackId()) : std::nullopt);
}

// Null is accepted and turns the entity back into a plain species with an empty outfit.
void PetEntity::SetPetInfo(std::shared_ptr<PetInfo> info) {
    _info = std::move(info);
    Initialize();
}

// The outfit is stored in the shared info, so other holders of that info get it as well.
// Initialize then refreshes the pointer cached here.
void PetEntity::UpdateOutfit(std::shared_ptr<Outfit> outfit) {
    if (!_info)
        throw base::InvalidOperationException("A pet without info has no outfit of its own to update.");
    _info->SetOutfit(std::move(outfit));
    Initialize();
}

flatbuffers::Offset<fbs::character::CharacterEntity> PetEntity::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // Checked before anything is written, so a refused pet leaves the
    // builder as it was.
    if (!_info)
        throw base::InvalidOperationException("A pet without info cannot be written.");
    // This table has no fields set, but it must be finished before the next string is created,
    // since FlatBuffers forbids nesting.
    fbs::character::FollowOwnerBehaviorBuilder behaviorBuilder(builder);
    const auto behavior = behaviorBuilder.Finish();
    const auto descriptorId = builder.CreateString(_descriptorId);
    const auto info = _info->Serialize(builder);
    const flatbuffers::Offset<fbs::item::ItemMetadata> metadata =
        _metadata ? _metadata->Serialize(builder) : flatbuffers::Offset<fbs::item::ItemMetadata>();
    // A union is stored as a type and an offset, so the behavior type and the table passed after
    // it must always agree.
    return fbs::character::CreateCharacterEntity(builder, descriptorId,
                                                 fbs::character::AnyBehavior::FollowOwnerBehavior,
                                                 behavior.Union(), 0, _isAccountBound, 0, metadata, info);
}

// ---- PetItem ---------------------------------------------------------------

PetItem::PetItem(const fbs::character::CharacterItem& item,
                 const std::shared_ptr<const CharacterDescriptor>& descriptor, bool accountBound)
    : TypedItem(descriptor), _accountBound(accountBound) {
    if (item.character_info()) {
        const auto provider = ItemDescriptorProvider();
        _info = std::make_shared<PetInfo>(*item.character_info(), provider.get());
    }
    // One record holds both sides in parallel fields, and the flag picks the side. With an owned
    // amount of 2 and an account-bound amount of 1, the bound item counts 1 and the tradable one
    // 2. The update time, info and metadata are common to both sides.
    SetCount(static_cast<int32_t>(accountBound ? item.account_bound_amount() : item.owned_amount()));
    SetInUseCount((accountBound ? item.account_bound_equipped() : item.equipped()) ? 1 : 0);
    SetIsStarred(accountBound ? item.account_bound_starred() : item.starred());
    SetUpdatedAt(FromUnixSeconds(item.updated_at()));
    SetAcquiredAt(FromUnixSeconds(accountBound ? item.account_bound_acquired_at() : item.acquired_at()));
    _equippedAt =
        FromUnixSeconds(accountBound ? item.account_bound_last_equipped_at() : item.last_equipped_at());
    if (item.metadata())
        _metadata = std::make_shared<const ItemMetaData>(*item.metadata());
    // Uses the info's stack id and not GetStackId, so the stack of a numbered copy does not show
    // in the id.
    _id = _info ? DescriptorId() + "_" + _info->StackId() : DescriptorId();
}

PetItem::PetItem(const std::shared_ptr<const CharacterDescriptor>& descriptor)
    : TypedItem(descriptor), _id(DescriptorId()) {
    SetCount(1);
}

// The descriptor is checked before anything is built, so a wrong item throws without leaving a
// half-made pet. The delegated constructor sets a count of 1, which Amount then replaces. The info
// is shared with the game item, and the acquired time is the moment of construction.
PetItem::PetItem(const GameItem& gameItem) : PetItem(CharacterDescriptorOf(gameItem)) {
    SetCount(gameItem.Amount);
    SetAcquiredAt(std::chrono::system_clock::now());
    _accountBound = gameItem.IsAccountBound;
    _metadata = gameItem.Metadata;
    _info = gameItem.PetInfo;
}

// Descriptor and metadata are shared, as they are const; the info comes from the caller, so that
// CopyOf can pass in an independent one.
PetItem::PetItem(const PetItem& source, std::shared_ptr<PetInfo> info)
    : TypedItem(source.TypedDescriptor()),
      _accountBound(source._accountBound),
      _metadata(source._metadata),
      _equippedAt(source._equippedAt),
      _info(std::move(info)),
      _id(source._id) {
    SetCount(source.Count());
    SetInUseCount(source.InUseCount());
    SetIsStarred(source.IsStarred());
    SetUpdatedAt(source.UpdatedAt());
    SetAcquiredAt(source.AcquiredAt());
    SetIsInRemoteInventory(source.IsInRemoteInventory());
}

std::shared_ptr<PetItem> PetItem::CopyOf(const PetItem& item) {
    if (!item._info)
        throw base::ArgumentNullException("A pet item without info cannot be copied.",
                                          base::Parameter{"item"});
    // The constructor is private, so make_shared cannot reach it. The copied info has no override,
    // so the copy reports the species' rarity even where the source had its own.
    return std::shared_ptr<PetItem>(new PetItem(item, PetInfo::CopyOf(*item._info)));
}

ItemRarity PetItem::Rarity() const {
    if (_info)
        if (const auto rarity = _info->RarityOverride())
            return *rarity;
    return Item::Rarity();
}

bool PetItem::IsNFT() const {
    return _metadata && _metadata->NFTData().has_value();
}

// The metadata wins: with stack "12" there and "7" in the info, the result is "12". In the second
// case the pointer refers to the info's own string, so a later UpdateInfo changes what it reads.
const std::string* PetItem::GetStackId() const {
    if (_metadata)
        if (const std::string* stack = _metadata->StackId())
            return stack;
    if (_info && !_info->StackId().empty())
        return &_info->StackId();
    return nullptr;
}

bool PetItem::MatchesClothingItem(const ClothingItem& item) const {
    const auto clothing = item.TypedDescriptor();
    if (!clothing || clothing->IsHumanoid())
        return false;
    const auto species = TypedDescriptor();
    // Only the direct parent is tried. Clothing made for "cat" fits a species whose parent id is
    // "cat", but not one whose grandparent is.
    return clothing->CharacterId() == species->Id() ||
           (species->ParentId() && clothing->CharacterId() == *species->ParentId());
}

// Compares descriptor ids only, so binding and stack do not matter: owning one copy of a piece
// counts for every copy of it.
bool PetItem::HasBoundItem(const ClothingItem& item) const {
    if (!_info)
        return false;
    const std::string& id = item.DescriptorId();
    return std::any_of(_info->InventoryItems().begin(), _info->InventoryItems().end(),
                       [&id](const auto& owned) { return owned && owned->DescriptorId() == id; });
}

}  // namespace ql
