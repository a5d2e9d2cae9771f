#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/items/ItemMetaData.h"
#include "model/items/ShopAttributes.h"
#include "protocol/VerifiedBuffer.h"

namespace fbs::character {
struct CharacterInfo;
}  // namespace fbs::character

namespace fbs::item {
struct GameItem;
struct GameItemDescriptor;
struct GameItemProbability;
enum class GameItemDescriptorType : uint8_t;
enum class GameItemType : uint8_t;
}  // namespace fbs::item

namespace fbs::container {
struct Container;
struct ContainerItem;
}  // namespace fbs::container

namespace fbs::mission {
struct CampaignRewards;
struct CampaignV2;
}  // namespace fbs::mission

namespace fbs::misc {
struct UBytes;
}  // namespace fbs::misc

namespace ql {

// What the client sends of an item. It never sends the world id, the
// descriptor union or the dependencies: the descriptor's metadata stands in
// their place.
struct GameItemRecord {
    std::string Id;
    fbs::item::GameItemType Type{};
    int32_t Amount = 0;
    std::string Text;
    std::string SubText;
    // None: the item does not expire.
    std::optional<std::chrono::system_clock::time_point> ExpiresAt;
    std::string ImageUrl;
    bool Highlighted = false;
    bool AccountBound = false;
    bool IsPinned = false;
    std::optional<ItemMetaData> Metadata;
    DescriptorMetadata Descriptor{std::string(), std::string(), nullptr};

    // ExpiresIn is the whole seconds from `now` to the expiry, cut towards
    // zero (an item expired 10.7 s ago is -10). A pet's info is written by
    // the caller and passed in.
    flatbuffers::Offset<fbs::item::GameItem> Serialize(
        flatbuffers::FlatBufferBuilder& builder, std::chrono::system_clock::time_point now,
        flatbuffers::Offset<fbs::character::CharacterInfo> petInfo) const;
};

// Reads of the item, container and mission records that the protocol
// promises are always there. A server record without one is refused with a
// ProtocolException rather than read as if it were there.
class ItemRecords {
public:
    static const fbs::item::GameItem& PrizeOf(const fbs::item::GameItemProbability& probability);
    static const fbs::container::Container& ContainerOf(const fbs::container::ContainerItem& item);
    static const fbs::mission::CampaignRewards& RewardsOf(const fbs::mission::CampaignV2& campaign);

    // A nested descriptor buffer (an entry of Inventory.descriptors),
    // verified before anything is read; ProtocolException when the entry has
    // no bytes or they are not a GameItemDescriptor buffer.
    static VerifiedBuffer<fbs::item::GameItemDescriptor> OpenDescriptor(const fbs::misc::UBytes& entry);

    // The id in slot 0 of a descriptor union's member; none for NONE, for a
    // tag this client does not know and for a member without an id. `member`
    // comes from the union's value accessor of a verified table.
    static std::optional<std::string_view> DescriptorId(fbs::item::GameItemDescriptorType tag,
                                                        const void* member);
};

}  // namespace ql
