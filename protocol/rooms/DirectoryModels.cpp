/*
 * Reads the directory's FlatBuffers tables and writes the filter sent with a directory request.
 * The readers turn a table's optional parts into plain values: which kind of content an entry or
 * location carries, whether another page follows, a banner's dates and its title. They keep no
 * state.
 */
#include "protocol/rooms/DirectoryModels.h"

#include "protocol/Models_generated.h"

namespace ql::rooms {

namespace directory = fbs::room::directory;

DirectoryEntryKind KindOf(const directory::DirectoryEntry& entry) {
    if (entry.room() != nullptr)
        return DirectoryEntryKind::Room;
    if (entry.world() != nullptr)
        return DirectoryEntryKind::World;
    if (entry.banner() != nullptr)
        return DirectoryEntryKind::Banner;
    if (entry.expiring_location() != nullptr)
        return DirectoryEntryKind::ExpiringLocation;
    return DirectoryEntryKind::None;
}

// The world is tested first here, the reverse of the entry overload: with both present this gives
// World, where an entry gives Room.
DirectoryEntryKind KindOf(const directory::DirectoryExpiringLocation& location) {
    if (location.world() != nullptr)
        return DirectoryEntryKind::World;
    if (location.room() != nullptr)
        return DirectoryEntryKind::Room;
    return DirectoryEntryKind::None;
}

bool HasNextPage(const directory::DirectorySection& section) {
    const auto* next = section.next_page_id();
    return next != nullptr && next->size() > 0;
}

std::optional<int32_t> StartDate(const directory::DirectoryBanner& banner) {
    return banner.start_date() != 0 ? std::optional<int32_t>(banner.start_date()) : std::nullopt;
}

// Tested apart from the start date, so a banner may have either date without the other.
std::optional<int32_t> EndDate(const directory::DirectoryBanner& banner) {
    return banner.end_date() != 0 ? std::optional<int32_t>(banner.end_date()) : std::nullopt;
}

std::string_view BannerTitle(const directory::DirectoryRoomBanner& banner) {
    const auto* title = banner.banner_title();
    // The view points into the received buffer and is valid only as long as that buffer.
    return title != nullptr ? title->string_view() : std::string_view();
}

flatbuffers::Offset<directory::DirectoryRoomFilter> WriteDirectoryRoomFilter(
    flatbuffers::FlatBufferBuilder& builder, std::optional<directory::DirectoryRoomCategory> category,
    std::optional<directory::DirectoryRoomFeature> feature) {
    // A null offset makes the parent table leave the field out. The test is for a choice, not its
    // value, so Chat picked alone still gets a table.
    if (!category && !feature)
        return 0;
    return directory::CreateDirectoryRoomFilter(builder, category.value_or(directory::DirectoryRoomCategory::Chat),
                                                feature.value_or(directory::DirectoryRoomFeature::NONE));
}

}  // namespace ql::rooms
