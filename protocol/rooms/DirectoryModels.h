#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace fbs::room::directory {
struct DirectoryEntry;
struct DirectoryExpiringLocation;
struct DirectorySection;
struct DirectoryBanner;
struct DirectoryRoomBanner;
struct DirectoryRoomFilter;
enum class DirectoryRoomCategory : uint8_t;
enum class DirectoryRoomFeature : uint8_t;
}  // namespace fbs::room::directory

namespace ql::rooms {

enum class DirectoryEntryKind { None, Room, World, Banner, ExpiringLocation };

// An entry is the first of Room, World, Banner and ExpiringLocation that it
// carries; None when it carries none of them.
DirectoryEntryKind KindOf(const fbs::room::directory::DirectoryEntry& entry);

// A location listed for a limited time is its world when it has one, else
// its room: World or Room, None when it has neither.
DirectoryEntryKind KindOf(const fbs::room::directory::DirectoryExpiringLocation& location);

// An absent or empty NextPageId ends the section.
bool HasNextPage(const fbs::room::directory::DirectorySection& section);

// 0 stands for no time: none then. Unix seconds otherwise.
std::optional<int32_t> StartDate(const fbs::room::directory::DirectoryBanner& banner);
std::optional<int32_t> EndDate(const fbs::room::directory::DirectoryBanner& banner);

// An absent title reads as an empty one.
std::string_view BannerTitle(const fbs::room::directory::DirectoryRoomBanner& banner);

// The category and feature filter of a room directory request, or no table
// at all when neither was chosen. Values equal to the defaults (Chat, NONE)
// stay unwritten, so Voice alone and Chat with Voice are the same table.
flatbuffers::Offset<fbs::room::directory::DirectoryRoomFilter> WriteDirectoryRoomFilter(
    flatbuffers::FlatBufferBuilder& builder, std::optional<fbs::room::directory::DirectoryRoomCategory> category,
    std::optional<fbs::room::directory::DirectoryRoomFeature> feature);

}  // namespace ql::rooms
