/*
 * Writes an item record into a GameItem table for the client, and reads required members out of
 * server tables. On the way out, the caller supplies the builder, the current time and the pet
 * info it has already written, and the expiry leaves as a countdown. On the way in, a missing
 * required member raises ProtocolException, while a missing descriptor id is an ordinary empty
 * result. Returned references and string views point into the source buffer, so that buffer must
 * outlive them.
 */
#include "model/items/ItemRecords.h"

#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"

namespace ql {

namespace {

// Whole seconds only: 90.9 s left gives 90. The count is wider than the int32 result, so a time
// more than 2147483647 s ahead (about 68 years) stays at that limit instead of wrapping to a
// negative number.
int32_t SecondsUntil(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - now).count();
    if (seconds > INT32_MAX)
        return INT32_MAX;
    if (seconds < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(seconds);
}

}  // namespace

flatbuffers::Offset<fbs::item::GameItem> GameItemRecord::Serialize(
    flatbuffers::FlatBufferBuilder& builder, std::chrono::system_clock::time_point now,
    flatbuffers::Offset<fbs::character::CharacterInfo> petInfo) const {
    // FlatBuffers cannot build one object inside another, so the strings, the metadata and the
    // descriptor must be finished before GameItemBuilder opens its table. For the same reason
    // petInfo must already be complete, in this same builder.
    const auto id = builder.CreateString(Id);
    const auto text = builder.CreateString(Text);
    const auto subText = builder.CreateString(SubText);
    const auto imageUrl = builder.CreateString(ImageUrl);
    // A zero offset makes the builder leave the field out, so a reader finds no metadata rather
    // than an empty table.
    const auto metadata = Metadata ? Metadata->Serialize(builder) : 0;
    const auto descriptor = Descriptor.Serialize(builder);
    fbs::item::GameItemBuilder item(builder);
    item.add_id(id);
    item.add_type(Type);
    item.add_amount(Amount);
    item.add_text(text);
    item.add_sub_text(subText);
    // Zero is written both for no expiry and for one less than a second away; has_expiration tells
    // them apart.
    item.add_expires_in(ExpiresAt ? SecondsUntil(*ExpiresAt, now) : 0);
    item.add_has_expiration(ExpiresAt.has_value());
    item.add_image_url(imageUrl);
    item.add_highlighted(Highlighted);
    item.add_account_bound(AccountBound);
    item.add_metadata(metadata);
    item.add_pet_info(petInfo);
    item.add_is_pinned(IsPinned);
    item.add_descriptor_metadata(descriptor);
    return item.Finish();
}

const fbs::item::GameItem& ItemRecords::PrizeOf(const fbs::item::GameItemProbability& probability) {
    if (!probability.item())
        throw ProtocolException("A prize of a prize draw or a container has no item.");
    return *probability.item();
}

const fbs::container::Container& ItemRecords::ContainerOf(const fbs::container::ContainerItem& item) {
    if (!item.container())
        throw ProtocolException("A container item has no container.");
    return *item.container();
}

const fbs::mission::CampaignRewards& ItemRecords::RewardsOf(const fbs::mission::CampaignV2& campaign) {
    if (!campaign.rewards())
        throw ProtocolException("A campaign has no reward track.");
    return *campaign.rewards();
}

VerifiedBuffer<fbs::item::GameItemDescriptor> ItemRecords::OpenDescriptor(const fbs::misc::UBytes& entry) {
    return VerifiedBuffer<fbs::item::GameItemDescriptor>::Open(entry.content(), "A nested item descriptor");
}

std::optional<std::string_view> ItemRecords::DescriptorId(fbs::item::GameItemDescriptorType tag,
                                                          const void* member) {
    using Type = fbs::item::GameItemDescriptorType;
    if (!member)
        return std::nullopt;
    const flatbuffers::String* id = nullptr;
    // The tag alone picks the cast, so it must be the one stored beside this member; a mismatched
    // pair would read one table as another.
    switch (tag) {
        case Type::profileBackground_ProfileBackground:
            id = static_cast<const fbs::profileBackground::ProfileBackground*>(member)->id();
            break;
        case Type::container_Container:
            id = static_cast<const fbs::container::Container*>(member)->id();
            break;
        case Type::clothing_ClothingDescriptor:
            id = static_cast<const fbs::clothing::ClothingDescriptor*>(member)->id();
            break;
        case Type::furniture_FurnitureDescriptor:
            id = static_cast<const fbs::furniture::FurnitureDescriptor*>(member)->id();
            break;
        case Type::emote_EmoteDescriptor:
            id = static_cast<const fbs::emote::EmoteDescriptor*>(member)->id();
            break;
        case Type::item_CustomCurrencyDescriptor:
            id = static_cast<const fbs::item::CustomCurrencyDescriptor*>(member)->id();
            break;
        case Type::character_CharacterDescriptor:
            id = static_cast<const fbs::character::CharacterDescriptor*>(member)->id();
            break;
        case Type::event_Collectible:
            id = static_cast<const fbs::events::Collectible*>(member)->id();
            break;
        default:
            return std::nullopt;
    }
    // An id that is present but empty comes back as an empty view, not as none.
    if (!id)
        return std::nullopt;
    return id->string_view();
}

}  // namespace ql
