#pragma once

#include <cstdint>

namespace fbs::asset {
struct AssetInfo;
}  // namespace fbs::asset

namespace ql {

// Which stored version of an asset this client can read.
class AssetVersions {
public:
    static constexpr int ClothingMinimumFormat = 2;
    static constexpr int CharacterMinimumFormat = 4;
    static constexpr int EmoteMinimumFormat = 4;

    // The serialization format this client reads: the schema default of
    // AssetSerializationFormat.version, read once by building the table in a
    // pooled builder and reading it back, then cached. Thread-safe.
    static int SerializationFormat();

    // The version of the best entry: the highest format not above the
    // client's own (the first entry of a format wins), or 0 when there is no
    // info, no entry, or the best format is below the minimum.
    static uint32_t Choose(const fbs::asset::AssetInfo* info, int minimumFormat = CharacterMinimumFormat);
};

}  // namespace ql
