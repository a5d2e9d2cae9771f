/*
 * Builds the common description of an item, whether it comes from a wire record, an owned item, an
 * entity or a descriptor, and turns it back into a wire record or an inventory item. A game item
 * keeps the descriptor's id rather than the descriptor, so several constructors first put the
 * descriptor in the shared cache, and later questions about tradability, effects or names look it
 * up there. Those answers therefore depend on what the cache holds when they are asked. The fields
 * copied at construction, such as rarity and text, do not follow later cache changes.
 */
#include "model/items/GameItem.h"
#include "model/items/GameItems.h"

#include <flatbuffers/flatbuffers.h>

#include "base/Exceptions.h"
#include "core/Log.h"
#include "model/items/CharacterDescriptor.h"
#include "model/items/ClothingItem.h"
#include "model/items/Currencies.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Collectible.h"
#include "model/items/Containers.h"
#include "model/items/EmoteItem.h"
#include "model/items/FurnitureItem.h"
#include "model/items/GiftPack.h"
#include "model/items/Item.h"
#include "model/items/ItemDescriptorExtensions.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ItemRecords.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "model/items/PetItem.h"
#include "model/items/ProfileBackground.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// The filter for the cache lookup, admitting descriptors of any kind. A caller that needs one
// particular kind must check it itself, as FurnitureItem does with its cast.
bool AnyKind(const IItemDescriptor&) {
    return true;
}

std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// The kinds whose descriptor names and rarities the item shows.
bool ShowsDescriptor(GameItemType type) {
    switch (type) {
        case GameItemType::Clothing:
        case GameItemType::Emote:
        case GameItemType::Collectible:
        case GameItemType::Furniture:
        case GameItemType::Pet:
        case GameItemType::ProfileBackground:
        case GameItemType::Container:
            return true;
        default:
            return false;
    }
}

}  // namespace

GameItem::GameItem(const fbs::item::GameItem& record, bool isWon) {
    Id = Str(record.id());
    Type = record.type();
    // Currencies are identified by the name of their currency type, whatever id the record
    // carries. CustomCurrency is exempt because its own id tells one such currency from another. A
    // record with no id whose type maps to no currency ends with an empty id.
    if (Type != GameItemType::CustomCurrency && (Id.empty() || GameItemTypeExtensions::IsCurrency(Type))) {
        const auto currency = GameItemTypeExtensions::ToCurrencyType(Type);
        Id = currency ? fbs::item::EnumNameCurrencyType(*currency) : "";
    }
    IsWon = isWon;
    Text = Str(record.text());
    SubText = Str(record.sub_text());
    ImageUrl = Str(record.image_url());
    // Simple currencies count as account bound even when the record does not say so.
    IsAccountBound = GameItemTypeExtensions::IsSimpleCurrency(Type) || record.account_bound();
    Amount = record.amount();
    HasExpiration = record.has_expiration();
    Highlighted = record.highlighted();
    // This must come before the call to Descriptor() below, so that a descriptor obtained from the
    // record can already be found. Without a provider the step is skipped.
    if (const auto provider = ItemDescriptorProvider())
        DescriptorPrepopulation::Prepopulate(*provider, &record);
    // The wire gives the seconds left, which are fixed here to a point in time: 60 read at
    // 12:00:00 expires at 12:01:00. The record should therefore be read soon after it arrives.
    if (HasExpiration)
        Expiration = std::chrono::system_clock::now() + std::chrono::seconds(record.expires_in());
    if (record.metadata())
        Metadata = std::make_shared<const ItemMetaData>(*record.metadata());
    if (ShowsDescriptor(Type)) {
        // A cached descriptor's name replaces the text from the record. On a miss the record's
        // text stays and Rarity keeps its initial value.
        if (const auto descriptor = Descriptor()) {
            Rarity = descriptor->Rarity();
            Text = descriptor->Name();
        }
    }
    IsPinned = record.is_pinned();
    if (record.pet_info()) {
        const auto provider = ItemDescriptorProvider();
        PetInfo = std::make_shared<ql::PetInfo>(*record.pet_info(), provider.get());
    }
}

GameItem::GameItem(const Item& item) : GameItem(item, item.AvailableCount()) {}

GameItem::GameItem(const Item& item, int32_t count) {
    Type = item.ToGameItemType();
    Id = item.DescriptorId();
    Amount = count;
    Rarity = item.Rarity();
    IsAccountBound = item.IsAccountBound();
    // The item only lends a pointer to its metadata, so a copy is made that can outlive the item.
    // The pet's info below is taken as Info() returns it.
    if (const auto* metadata = item.Metadata())
        Metadata = std::make_shared<const ItemMetaData>(*metadata);
    if (const auto* image = item.ImageUrl())
        ImageUrl = *image;
    Text = item.Name();
    if (const auto* pet = dynamic_cast<const PetItem*>(&item))
        PetInfo = pet->Info();
}

namespace {

// Makes the descriptor available to later calls of Descriptor(), which know only the id. Without a
// provider nothing is stored, and the game item keeps just the fields already copied.
void HandToCache(DescriptorPtr descriptor) {
    if (const auto provider = ItemDescriptorProvider())
        DescriptorPrepopulation::Prepopulate(*provider, std::move(descriptor));
}

}  // namespace

GameItem::GameItem(const ClothingEntity& entity,
                   const std::shared_ptr<const ClothingDescriptor>& descriptor) {
    // An entity without a descriptor id gives an empty id. The descriptor is dereferenced below
    // without a test, so it must not be null.
    Id = entity.DescriptorId().value_or(std::string());
    Type = GameItemType::Clothing;
    Amount = 1;
    Rarity = descriptor->Rarity();
    Text = descriptor->Name();
    IsAccountBound = entity.IsAccountBound();
    Metadata = entity.Metadata();
    HandToCache(descriptor);
}

GameItem::GameItem(const PetEntity& entity, const std::shared_ptr<const CharacterDescriptor>& descriptor) {
    Id = entity.DescriptorId();
    Type = GameItemType::Pet;
    Amount = 1;
    // A rarity set on the individual pet wins over the one of its descriptor. A pet without info
    // has no such override.
    const auto rarityOverride = entity.Info() ? entity.Info()->RarityOverride() : std::nullopt;
    Rarity = rarityOverride ? *rarityOverride : descriptor->Rarity();
    Text = descriptor->Name();
    IsAccountBound = entity.IsAccountBound();
    Metadata = entity.Metadata();
    PetInfo = entity.Info();
    HandToCache(descriptor);
}

GameItem::GameItem(const DescriptorPtr& descriptor, bool accountBound, int32_t amount) {
    Id = descriptor->Id();
    // The type is derived from the descriptor, so this constructor serves any kind that
    // ToGameItemType can map. The descriptor must not be null.
    Type = ItemDescriptorExtensions::ToGameItemType(*descriptor);
    Amount = amount;
    Rarity = descriptor->Rarity();
    Text = descriptor->Name();
    IsAccountBound = accountBound;
    HandToCache(descriptor);
}

// Sets no text and hands nothing to the cache, so DisplayName has to find the name through the
// kind's own source.
GameItem::GameItem(const ProfileBackground& background) {
    Id = background.Id();
    Type = GameItemType::ProfileBackground;
    Amount = 1;
    Rarity = background.Rarity();
    IsAccountBound = background.AccountBound();
}

GameItem GameItem::WithAmount(const GameItem& item, int32_t amount) {
    GameItem copy(item);
    copy.Amount = amount;
    return copy;
}

GameItem GameItem::WithAccountBound(const GameItem& item, bool accountBound) {
    GameItem copy(item);
    copy.IsAccountBound = accountBound;
    return copy;
}

GameItem GameItem::WithMetadata(const GameItem& item, std::shared_ptr<const ItemMetaData> metadata) {
    GameItem copy(item);
    copy.Metadata = std::move(metadata);
    return copy;
}

// Looks the id up afresh on each call instead of keeping the pointer, so the result can change as
// the cache does. Callers must expect null.
DescriptorPtr GameItem::Descriptor() const {
    DescriptorPtr descriptor;
    const auto provider = ItemDescriptorProvider();
    CachedDescriptorLookups::TryGetDescriptor(provider.get(), Id, &AnyKind, descriptor);
    return descriptor;
}

bool GameItem::IsTradable() const {
    if (IsAccountBound)
        return false;
    // An item whose descriptor cannot be found counts as not tradable.
    const auto descriptor = Descriptor();
    return descriptor && descriptor->IsTradable();
}

bool GameItem::HasAccountBoundIndicator() const {
    // The indicator follows tradability, not just the binding flag: unbound clothing whose
    // descriptor is not tradable shows it too, unless it carries NFT data.
    return ShowsDescriptor(Type) && !IsTradable() && !IsNFT();
}

bool GameItem::IsNFT() const {
    return Metadata && Metadata->NFTData().has_value();
}

bool GameItem::IsNFI() const {
    return Metadata && Metadata->NFIItemData().has_value();
}

bool GameItem::IsNFITemplate() const {
    return Metadata && Metadata->NfiTemplateMetadata().has_value();
}

bool GameItem::HasEffects() const {
    const auto descriptor = Descriptor();
    return descriptor && descriptor->ItemSkeletonId() != nullptr;
}

// Decided by kind alone; binding and tradability play no part. Collectible and Pet are left out,
// although both show their descriptor's name and rarity.
bool GameItem::IsExchangeable() const {
    switch (Type) {
        case GameItemType::Clothing:
        case GameItemType::Emote:
        case GameItemType::Furniture:
        case GameItemType::ProfileBackground:
        case GameItemType::Container:
            return true;
        default:
            return false;
    }
}

bool GameItem::CanShowAmount() const {
    if (Amount > 1)
        return true;
    // An amount of 1 or less is shown only if the kind's entry asks for it; a type without an
    // entry does not show it.
    const GameItemKind* kind = GameItemKinds::Find(Type);
    return kind && kind->ShowsAmount;
}

namespace {

std::string CapitalId(const std::string& id) {
    std::string capital = id;
    // Only the ASCII letters a to z change, independently of the locale: "ab_1" becomes "AB_1",
    // and other bytes stay as they are.
    for (char& c : capital)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return capital;
}

}  // namespace

// Tries the sources in a fixed order: the amount form if asked for, the pet's own name, the stored
// text, then the source set for the kind. An amount form that has no case in the switch falls
// through to the plain name.
std::string GameItem::DisplayName(bool showAmount) const {
    const GameItemKind* kind = GameItemKinds::Find(Type);
    if (showAmount && kind) {
        switch (kind->AmountForm) {
            case ItemAmountForm::Plural:
                return kind->AmountKey.FormatPlural(Amount);
            case ItemAmountForm::OneArgument:
                return kind->AmountKey.Format(Amount);
            case ItemAmountForm::AmountAndCapitalId:
                return kind->AmountKey.Format(Amount, CapitalId(Id));
            case ItemAmountForm::TwoArguments:
                // A custom currency takes its name straight from its descriptor, passing over
                // Text; without a descriptor the name is empty.
                if (Type == GameItemType::CustomCurrency) {
                    const auto descriptor = Descriptor();
                    return kind->AmountKey.Format(Amount, descriptor ? descriptor->Name() : std::string());
                }
                // The inner call passes false and so skips this whole branch, which ends the
                // recursion after one step.
                return kind->AmountKey.Format(Amount, DisplayName(false));
        }
    }
    // Comes before Text because Text usually holds the descriptor's name, which would hide the
    // name given to this pet.
    if (PetInfo && !PetInfo->Name().empty())
        return PetInfo->Name();
    if (!Text.empty())
        return Text;
    // A type without an entry is treated as None, so the cases that read kind are reached only
    // when it is not null.
    switch (kind ? kind->NameFrom : ItemKindName::None) {
        case ItemKindName::Descriptor: {
            const auto descriptor = Descriptor();
            return descriptor ? descriptor->Name() : std::string();
        }
        case ItemKindName::Key:
            return kind->NameKey.ToString();
        case ItemKindName::KeyWithCapitalId:
            return kind->NameKey.Format(CapitalId(Id));
        case ItemKindName::None:
            break;
    }
    Log::Warning("No name found for item: " + Id + " - " + GameItemTypeExtensions::Name(Type));
    return {};
}

const ItemKey& GameItem::Key() const {
    // The key is built from the fields as they are at the first call and then kept, so fields that
    // it depends on must be set before. That call writes to the object although the method is
    // const, so first calls from two threads must not overlap.
    if (!_key.value)
        _key.value.emplace(*this);
    return *_key.value;
}

flatbuffers::Offset<fbs::item::GameItem> GameItem::Serialize(flatbuffers::FlatBufferBuilder& builder) const {
    GameItemRecord record;
    record.Id = Id;
    record.Type = Type;
    record.Amount = Amount;
    record.Text = Text;
    record.SubText = SubText;
    if (HasExpiration)
        record.ExpiresAt = Expiration;
    record.ImageUrl = ImageUrl;
    record.Highlighted = Highlighted;
    record.AccountBound = IsAccountBound;
    record.IsPinned = IsPinned;
    if (Metadata)
        record.Metadata = *Metadata;
    const DescriptorPtr descriptor = Descriptor();
    const auto shopAttributes = descriptor ? descriptor->GetShopAttributes() : nullptr;
    // The record gets descriptor metadata even on a cache miss: the id, an empty name and the
    // unknown shop attributes.
    record.Descriptor = DescriptorMetadata(Id, descriptor ? descriptor->Name() : std::string(),
                                           shopAttributes ? shopAttributes : ShopAttributes::Unknown());
    return record.Serialize(builder, std::chrono::system_clock::now(), {});
}

// The remote flag reaches only clothing, emotes and furniture; the other kinds are built without
// it. Furniture also needs its descriptor in the cache, or its constructor throws.
std::shared_ptr<Item> GameItem::ToItem(bool isInRemoteInventory) const {
    switch (Type) {
        case GameItemType::Clothing:
            return std::make_shared<ClothingItem>(*this, isInRemoteInventory);
        case GameItemType::Pet:
            return std::make_shared<PetItem>(*this);
        case GameItemType::Gold:
        case GameItemType::Bubbles:
        case GameItemType::Grab:
        case GameItemType::Energy:
        case GameItemType::LuckyTokens:
        case GameItemType::PromoTokens:
        case GameItemType::TidePassStars:
        case GameItemType::RoomBoostTokens:
        case GameItemType::RoomVoiceTokens:
        case GameItemType::TesselCoins:
        case GameItemType::Cash:
        case GameItemType::CustomCurrency:
            // The currencies share one item class, which is given only the id, type and amount;
            // metadata and expiry are not passed on.
            return std::make_shared<CurrencyItem>(Id, Type, Amount);
        case GameItemType::Emote:
            return std::make_shared<EmoteItem>(*this, isInRemoteInventory);
        case GameItemType::Collectible:
            return std::make_shared<CollectibleItem>(*this);
        case GameItemType::Furniture:
            return std::make_shared<FurnitureItem>(*this, isInRemoteInventory);
        case GameItemType::GiftPack:
            return std::make_shared<GiftPackItem>(*this);
        case GameItemType::ProfileBackground:
            return std::make_shared<ProfileBackgroundItem>(*this);
        case GameItemType::Container:
            return std::make_shared<ContainerItem>(*this);
        default:
            throw base::NotImplementedException("GameItemType of '" + GameItemTypeExtensions::Name(Type) +
                                                "' cannot be converted to an Item");
    }
}

std::vector<GameItem> ReadGameItems(const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItem>>* records,
                                    bool isWon) {
    std::vector<GameItem> items;
    // An absent list gives an empty result, just as an empty one does.
    if (!records)
        return items;
    items.reserve(records->size());
    // The items keep the order of the records, and the same isWon applies to the whole list.
    for (const fbs::item::GameItem* record : *records)
        items.emplace_back(*record, isWon);
    return items;
}

}  // namespace ql
