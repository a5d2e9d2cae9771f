/*
 * Builds owned clothing pieces from four sources: a wire record, a worn entity, a bare descriptor
 * or a game item. The wire constructors hand over to ReadSide, which uses the binding stored just
 * before to choose which of the record's two sets of fields to read. The other constructors fill
 * in a single copy or the game item's amount themselves. The pet variant builds on the
 * bare-descriptor constructor and holds its colour twice, in the item and in its entity, and only
 * the item's colour is written back to the wire.
 */
#include "model/items/ClothingItem.h"

#include <flatbuffers/flatbuffers.h>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "model/items/GameItem.h"
#include "model/items/ItemMetaData.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Zero gives the clock's epoch, an ordinary time point, and not a marker for "no time".
std::chrono::system_clock::time_point FromUnixSeconds(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// Runs while the base is being initialised, so a throw leaves no half-built item. The descriptor
// is fetched once, so both checks look at the same object.
std::shared_ptr<const ClothingDescriptor> ClothingDescriptorOf(const GameItem& gameItem) {
    const DescriptorPtr descriptor = gameItem.Descriptor();
    if (!descriptor)
        throw MissingDescriptorException(gameItem.Id);
    auto clothing = std::dynamic_pointer_cast<const ClothingDescriptor>(descriptor);
    if (!clothing)
        throw base::InvalidOperationException("Specified cast is not valid.");
    return clothing;
}

}  // namespace

ClothingItem::ClothingItem(const fbs::clothing::ClothingItem& item, bool accountBound,
                           bool isInRemoteInventory)
    : TypedItem(item.descriptor_id() ? item.descriptor_id()->str() : std::string()),
      _accountBound(accountBound) {
    // Must follow the initialiser list: ReadSide reads _accountBound to choose the side.
    ReadSide(item, isInRemoteInventory);
}

ClothingItem::ClothingItem(const fbs::clothing::ClothingItem& item,
                           const std::shared_ptr<const ClothingDescriptor>& cached, bool accountBound,
                           bool isInRemoteInventory)
    : TypedItem(item.descriptor_id() ? item.descriptor_id()->str() : std::string(), cached),
      _accountBound(accountBound) {
    ReadSide(item, isInRemoteInventory);
}

// With owned_amount 3 and account_bound_amount 1, the tradable side gets a count of 3 and the
// account-bound side 1. Update time, palette and metadata have a single field in the record, so
// both sides read the same ones.
void ClothingItem::ReadSide(const fbs::clothing::ClothingItem& item, bool isInRemoteInventory) {
    const bool accountBound = _accountBound;
    // The server keeps two sets of counters in one record: one for the
    // tradable copies and one for the account-bound ones.
    SetCount(static_cast<int32_t>(accountBound ? item.account_bound_amount() : item.owned_amount()));
    SetInUseCount(accountBound ? item.account_bound_worn_amount() : item.worn_amount());
    SetIsStarred(accountBound ? item.account_bound_starred() : item.starred());
    SetUpdatedAt(FromUnixSeconds(item.updated_at()));
    SetAcquiredAt(FromUnixSeconds(accountBound ? item.account_bound_acquired_at() : item.acquired_at()));
    _wornAt = FromUnixSeconds(accountBound ? item.account_bound_last_worn_at() : item.last_worn_at());
    _wornAmount = accountBound ? item.account_bound_worn_amount() : item.worn_amount();
    _activePalette = item.active_palette();
    SetIsInRemoteInventory(isInRemoteInventory);
    // Each call makes its own metadata object. ClothingEntity compares metadata by pointer, so
    // entities made from the two sides of one record differ even where the contents match.
    if (item.metadata())
        _metadata = std::make_shared<const ItemMetaData>(*item.metadata());
}

ClothingItem::ClothingItem(const ClothingEntity& entity,
                           const std::shared_ptr<const ClothingDescriptor>& descriptor)
    : TypedItem(descriptor), _accountBound(entity.IsAccountBound()), _metadata(entity.Metadata()) {
    SetCount(1);
    _activePalette = entity.GetColorId().Raw;
    // Read once, so that the updated and acquired times are identical.
    const auto now = std::chrono::system_clock::now();
    SetUpdatedAt(now);
    SetAcquiredAt(now);
    SetIsInRemoteInventory(false);
}

// The palette stays 0, a real palette index, and not -1 for the piece's own colour; a caller that
// wants another colour must set it afterwards.
ClothingItem::ClothingItem(const std::shared_ptr<const ClothingDescriptor>& descriptor, bool accountBound,
                           std::shared_ptr<const ItemMetaData> metadata, bool isInRemoteInventory)
    : TypedItem(descriptor), _accountBound(accountBound), _metadata(std::move(metadata)) {
    SetCount(1);
    SetIsInRemoteInventory(isInRemoteInventory);
}

ClothingItem::ClothingItem(const GameItem& gameItem, bool isInRemoteInventory)
    : TypedItem(ClothingDescriptorOf(gameItem)),
      _accountBound(gameItem.IsAccountBound),
      _metadata(gameItem.Metadata) {
    SetCount(gameItem.Amount);
    SetAcquiredAt(std::chrono::system_clock::now());
    SetIsInRemoteInventory(isInRemoteInventory);
}

const std::string* ClothingItem::StackId() const {
    return _metadata ? _metadata->StackId() : nullptr;
}

// Metadata alone does not make a piece numbered: it must also carry the NFI data.
bool ClothingItem::IsNFI() const {
    return _metadata && _metadata->NFIItemData().has_value();
}

int32_t ClothingItem::NFINumber() const {
    return IsNFI() ? _metadata->NFIItemData()->Number : -1;
}

bool ClothingItem::IsNFT() const {
    return _metadata && _metadata->NFTData().has_value();
}

// Names HairBack directly, while ClothingTypeExtensions::IsLinked goes by the Back trait. The two
// agree as long as HairBack is the only type with that trait.
bool ClothingItem::IsLinked() const {
    const auto descriptor = TypedDescriptor();
    return descriptor && descriptor->ClothingType() == fbs::clothing::ClothingType::HairBack;
}

// The descriptor must not be null, as its id is read for the entity.
CharacterInventoryItem::CharacterInventoryItem(const fbs::character::CharacterInventoryItem& item,
                                               const std::shared_ptr<const ClothingDescriptor>& descriptor)
    : ClothingItem(descriptor, item.account_bound(), nullptr, false),
      _equipped(item.equipped()),
      _isCharacterBound(item.character_bound()),
      _entity(descriptor->Id(), ColorId(item.active_palette()), item.account_bound()) {
    // The base constructor leaves the palette at 0. Without this line Serialize would write 0
    // whatever colour the entity has.
    SetActivePalette(item.active_palette());
}

// Goes through the bare-descriptor constructor, so the new piece counts 1 however many copies the
// source item holds.
CharacterInventoryItem::CharacterInventoryItem(const ClothingItem& item, bool equipped, bool characterBound)
    : ClothingItem(item.TypedDescriptor(), item.IsAccountBound(), nullptr, false),
      _equipped(equipped),
      _isCharacterBound(characterBound),
      _entity(item.DescriptorId(), ColorId(item.ActivePalette()), item.IsAccountBound()) {
    SetActivePalette(item.ActivePalette());
}

void CharacterInventoryItem::UpdateItem(bool equipped, bool characterBound) {
    _equipped = equipped;
    _isCharacterBound = characterBound;
}

flatbuffers::Offset<fbs::character::CharacterInventoryItem> CharacterInventoryItem::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // The string has to be finished before the table is begun, since FlatBuffers cannot nest one
    // inside the other. The palette comes from the item, so SetEntity does not change what is
    // written. Its low 8 bits are kept: -1 becomes 255 and is stored as -1, while 300 would come
    // out as 44.
    const auto id = builder.CreateString(DescriptorId());
    return fbs::character::CreateCharacterInventoryItem(builder, id,
                                                        static_cast<int8_t>(ActivePalette() & 0xFF),
                                                        _equipped, _isCharacterBound, IsAccountBound());
}

}  // namespace ql
