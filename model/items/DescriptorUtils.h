#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "model/items/IItemDescriptor.h"

namespace fbs::asset {
struct AssetInfo;
}
namespace fbs::item {
struct GameItem;
struct GameItemDescriptor;
struct GameItemDescriptorDepencency;
}  // namespace fbs::item

namespace ql {

// Turns the wire's descriptor union into descriptor objects and reads
// descriptor ids and asset versions from wire tables. The union occurs in a
// game item, a descriptor pair and a dependency; all three read alike.
// Stateless; any thread.
class DescriptorUtils {
public:
    // The minimum serialization format that stands for the default: the
    // format this client reads.
    static constexpr int DefaultMinimumSerializationFormat = -1;

    // The descriptor of the union's member, or null for tag 0, a tag of a
    // kind the client does not build yet, or an absent member.
    static DescriptorPtr Deserialize(const fbs::item::GameItem* table);
    static DescriptorPtr Deserialize(const fbs::item::GameItemDescriptor* table);
    static DescriptorPtr Deserialize(const fbs::item::GameItemDescriptorDepencency* table);

    // The member's id (slot 0 of every member table) without building the
    // descriptor; none for an unknown tag or an absent member or id. The
    // view points into the table's buffer.
    static std::optional<std::string_view> DescriptorId(const fbs::item::GameItem* table);
    static std::optional<std::string_view> DescriptorId(const fbs::item::GameItemDescriptor* table);
    static std::optional<std::string_view> DescriptorId(const fbs::item::GameItemDescriptorDepencency* table);

    // The asset version to load, 0 for none usable; a minimum of -1 is the
    // client's own format (4).
    static uint32_t GetAssetVersion(const fbs::asset::AssetInfo* assetInfo, int minSerializationFormat);
};

}  // namespace ql
