#pragma once

#include <cstdint>
#include <string>

namespace ql {

// The kinds of asset. The numbers are part of every asset identity and so of
// the names of cached files: never renumber them.
enum class AssetType : uint8_t {
    Unknown = 0,
    World = 1,
    Scene = 2,
    Script = 3,
    Image = 4,
    Prefab = 5,
    Clothing = 9,
    Skeleton = 11,
    Emote = 18,
    CharacterBackground = 20,
    ScriptableObject = 21,
    CharacterAnimation = 22,
    Character = 252,
    Furniture = 253,
    WorldManifest = 254,
};

// The member's name ("Skeleton"); the number for a value without a name.
std::string AssetTypeName(AssetType type);

}  // namespace ql
