#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/IItemDescriptor.h"
#include "model/items/ItemKey.h"
#include "model/items/ItemKinds.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::item {
struct GameItem;
}

namespace ql {

class CharacterDescriptor;
class ClothingDescriptor;
class ClothingEntity;
class Item;
class ItemMetaData;
class PetEntity;
class PetInfo;
class ProfileBackground;

// An amount of one item: a reward, a price paid in items, a gift, a trade's
// content, a listing. Read from the wire record or made from an inventory
// item, and written back whenever a request carries items. The key is
// computed on its first read and kept, even when Type or Amount change
// later. Used by one thread at a time.
class GameItem {
public:
    // Reads the record and puts the descriptors it carries into the
    // application's descriptor cache first, so Descriptor finds them.
    GameItem(const fbs::item::GameItem& record, bool isWon);
    // An inventory item's kind, id, available amount, rarity, binding,
    // metadata, picture and name.
    explicit GameItem(const Item& item);
    GameItem(const Item& item, int32_t count);
    // One worn piece, one pet taken along, an amount of a descriptor and a
    // profile background, as the closet lists what an avatar wears. The
    // descriptors are handed to the application's descriptor cache, so
    // Descriptor finds them; none of them may be null.
    GameItem(const ClothingEntity& entity, const std::shared_ptr<const ClothingDescriptor>& descriptor);
    // The rarity of the pet's own info wins over its species'.
    GameItem(const PetEntity& entity, const std::shared_ptr<const CharacterDescriptor>& descriptor);
    GameItem(const DescriptorPtr& descriptor, bool accountBound, int32_t amount);
    explicit GameItem(const ProfileBackground& background);

    GameItem(const GameItem&) = default;
    GameItem& operator=(const GameItem&) = default;
    static GameItem WithAmount(const GameItem& item, int32_t amount);
    static GameItem WithAccountBound(const GameItem& item, bool accountBound);
    static GameItem WithMetadata(const GameItem& item, std::shared_ptr<const ItemMetaData> metadata);

    // The descriptor id; the currency's name for the simple currencies; the
    // custom currency's id for a custom one.
    std::string Id;
    GameItemType Type{};
    int32_t Amount = 0;
    std::string Text;
    std::string SubText;
    bool IsAccountBound = false;
    bool HasExpiration = false;
    bool Highlighted = false;
    std::string ImageUrl;
    // Meaningful only with HasExpiration.
    std::chrono::system_clock::time_point Expiration{};
    ItemRarity Rarity = ItemRarity::None;
    bool IsWon = false;
    std::shared_ptr<const ItemMetaData> Metadata;
    bool IsPinned = false;
    // The individual pet of a pet item, shared by copies; null for every
    // other kind.
    std::shared_ptr<ql::PetInfo> PetInfo;

    // The cached descriptor of Id, or null; never loads.
    DescriptorPtr Descriptor() const;
    bool IsTradable() const;
    bool HasAccountBoundIndicator() const;
    bool IsNFT() const;
    bool IsNFI() const;
    bool IsNFITemplate() const;
    bool HasEffects() const;
    bool IsExchangeable() const;
    bool CanShowAmount() const;
    // The name to show: the pet's name, else Text, else the name the kind
    // gives (its descriptor's or its key's). With showAmount, the kind's
    // caption with Amount.
    std::string DisplayName(bool showAmount) const;
    const ItemKey& Key() const;

    // The wire record: no world id, no descriptor union; the descriptor's
    // metadata in their place.
    flatbuffers::Offset<fbs::item::GameItem> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

    // An inventory item of the kind's class; NotImplementedException for a
    // kind without one.
    std::shared_ptr<Item> ToItem(bool isInRemoteInventory) const;

private:
    GameItem() = default;

    // Copies start without a key: it is computed from the copy's own fields.
    struct KeyCache {
        mutable std::optional<ItemKey> value;
        KeyCache() = default;
        KeyCache(const KeyCache&) {}
        KeyCache& operator=(const KeyCache&) {
            value.reset();
            return *this;
        }
    };
    KeyCache _key;
};

}  // namespace ql
