/*
 * Builds the client's descriptor objects from the wire's tagged union and reads ids and asset
 * versions out of wire tables. The public overloads for the three tables that carry the union
 * forward to two templates, DeserializeUnion and UnionId, so a kind is added in one switch for all
 * of them. DescriptorId lets a caller decide by id before paying for Deserialize, as the
 * prepopulation code does. Nothing is kept between calls.
 */
#include "model/items/DescriptorUtils.h"

#include <string>

#include "model/items/CharacterDescriptor.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/Collectible.h"
#include "model/items/Containers.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/FurnitureDescriptor.h"
#include "model/items/IItemDescriptor.h"
#include "model/items/ItemRecords.h"
#include "model/items/ProfileBackground.h"
#include "protocol/AssetVersions.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using fbs::item::GameItemDescriptorType;

// The format a minimum of -1 stands for; not the client's own format read
// at run time, so a client that learns a newer format keeps this floor.
constexpr int DefaultFloor = 4;

// The wire tables share no base type but offer the same accessors, which is why this is a
// template. The tag selects the accessor and the class to build, and each result is a new shared
// object. A tag whose member is absent gives null, just as an unknown tag does.
template <class Table>
DescriptorPtr DeserializeUnion(const Table* table) {
    if (!table)
        return nullptr;
    switch (table->descriptor_type()) {
        // An absent id becomes an empty string here and in the other cases that pass one, so a
        // caller that needs a usable id has to check it first.
        case GameItemDescriptorType::character_CharacterDescriptor:
            if (const auto* raw = table->descriptor_as_character_CharacterDescriptor())
                return std::make_shared<const CharacterDescriptor>(
                    raw->id() ? raw->id()->str() : std::string(), *raw);
            return nullptr;
        case GameItemDescriptorType::clothing_ClothingDescriptor:
            if (const auto* raw = table->descriptor_as_clothing_ClothingDescriptor())
                return std::make_shared<const ClothingDescriptor>(
                    raw->id() ? raw->id()->str() : std::string(), raw, false);
            return nullptr;
        // The false marks the emote as not built in, since it comes from a message and not from
        // the built-in table.
        case GameItemDescriptorType::emote_EmoteDescriptor:
            if (const auto* raw = table->descriptor_as_emote_EmoteDescriptor())
                return std::make_shared<const EmoteDescriptor>(raw->id() ? raw->id()->str() : std::string(),
                                                               raw, false);
            return nullptr;
        case GameItemDescriptorType::item_CustomCurrencyDescriptor:
            if (const auto* raw = table->descriptor_as_item_CustomCurrencyDescriptor())
                return std::make_shared<const CurrencyDescriptor>(
                    raw->id() ? raw->id()->str() : std::string(), *raw);
            return nullptr;
        // This class takes the table alone, as the container and collectible cases do, with no
        // separate id argument.
        case GameItemDescriptorType::profileBackground_ProfileBackground:
            if (const auto* raw = table->descriptor_as_profileBackground_ProfileBackground())
                return std::make_shared<const ProfileBackground>(*raw);
            return nullptr;
        case GameItemDescriptorType::container_Container:
            if (const auto* raw = table->descriptor_as_container_Container())
                return std::make_shared<const Container>(*raw);
            return nullptr;
        case GameItemDescriptorType::furniture_FurnitureDescriptor:
            if (const auto* raw = table->descriptor_as_furniture_FurnitureDescriptor())
                return std::make_shared<const FurnitureDescriptor>(
                    raw->id() ? raw->id()->str() : std::string(), *raw);
            return nullptr;
        case GameItemDescriptorType::event_Collectible:
            if (const auto* raw = table->descriptor_as_event_Collectible())
                return std::make_shared<const CollectibleDescriptor>(*raw);
            return nullptr;
        // Tag 0 and kinds the client does not know build nothing.
        default:
            return nullptr;
    }
}

template <class Table>
std::optional<std::string_view> UnionId(const Table* table) {
    if (!table)
        return std::nullopt;
    // Passes the tag with the untyped member, so no typed accessor is needed. The result is a view
    // and not a copy: it must not outlive the message buffer, and a caller that keeps the id has
    // to copy it.
    return ItemRecords::DescriptorId(table->descriptor_type(), table->descriptor());
}

}  // namespace

DescriptorPtr DescriptorUtils::Deserialize(const fbs::item::GameItem* table) {
    return DeserializeUnion(table);
}

DescriptorPtr DescriptorUtils::Deserialize(const fbs::item::GameItemDescriptor* table) {
    return DeserializeUnion(table);
}

DescriptorPtr DescriptorUtils::Deserialize(const fbs::item::GameItemDescriptorDepencency* table) {
    return DeserializeUnion(table);
}

std::optional<std::string_view> DescriptorUtils::DescriptorId(const fbs::item::GameItem* table) {
    return UnionId(table);
}

std::optional<std::string_view> DescriptorUtils::DescriptorId(const fbs::item::GameItemDescriptor* table) {
    return UnionId(table);
}

std::optional<std::string_view> DescriptorUtils::DescriptorId(
    const fbs::item::GameItemDescriptorDepencency* table) {
    return UnionId(table);
}

uint32_t DescriptorUtils::GetAssetVersion(const fbs::asset::AssetInfo* assetInfo,
                                          int minSerializationFormat) {
    // Only -1 is replaced: -1 gives a minimum of 4, while 0 or 6 reach Choose unchanged.
    return AssetVersions::Choose(assetInfo,
                                 minSerializationFormat == -1 ? DefaultFloor : minSerializationFormat);
}

}  // namespace ql
