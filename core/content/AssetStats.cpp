/*
 * Defines the six profiler counters that track assets, and turns asset types and cache states into
 * text. The counters are bound to heap objects during static initialization, so code in another
 * source file must not use them from its own static initializers. Both name functions share one
 * scheme: a switch returns the member's name, and a value that matches no case falls through to
 * its decimal number.
 */
#include "core/content/AssetStats.h"

#include <string>

#include "core/content/AssetType.h"
#include "core/content/CachedAssetState.h"

namespace ql {

ProfilerCounter& AssetStats::TotalSize = *new ProfilerCounter("Asset", "Total Size", "bytes");
ProfilerCounter& AssetStats::TotalRefs = *new ProfilerCounter("Asset", "Total Refs", "count");
ProfilerCounter& AssetStats::CachedSize = *new ProfilerCounter("Asset", "Cache Size", "bytes");
ProfilerCounter& AssetStats::CachedRefs = *new ProfilerCounter("Asset", "Cache Refs", "count");
ProfilerCounter& AssetStats::Loading = *new ProfilerCounter("Asset", "Loading", "count");
ProfilerCounter& AssetStats::WaitForLoad = *new ProfilerCounter("Asset", "Wait For Load", "count");

// Sets the values one after another, not as one step, so a reader on another thread can see some
// counters at zero and others not yet. The counter objects themselves stay in place.
void AssetStats::Reset() {
    TotalSize.SetValue(0);
    TotalRefs.SetValue(0);
    CachedSize.SetValue(0);
    CachedRefs.SetValue(0);
    Loading.SetValue(0);
    WaitForLoad.SetValue(0);
}

// The switch has no default, which lets a compiler warn when a new member lacks a name here.
std::string AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Unknown:
            return "Unknown";
        case AssetType::World:
            return "World";
        case AssetType::Scene:
            return "Scene";
        case AssetType::Script:
            return "Script";
        case AssetType::Image:
            return "Image";
        case AssetType::Prefab:
            return "Prefab";
        case AssetType::Clothing:
            return "Clothing";
        case AssetType::Skeleton:
            return "Skeleton";
        case AssetType::Emote:
            return "Emote";
        case AssetType::CharacterBackground:
            return "CharacterBackground";
        case AssetType::ScriptableObject:
            return "ScriptableObject";
        case AssetType::CharacterAnimation:
            return "CharacterAnimation";
        case AssetType::Character:
            return "Character";
        case AssetType::Furniture:
            return "Furniture";
        case AssetType::WorldManifest:
            return "WorldManifest";
    }
    // The numbering has gaps, so a stored value may match no member: 6 gives "6". A scoped enum
    // does not convert to a number by itself, hence the cast.
    return std::to_string(static_cast<int>(type));
}

std::string CachedAssetStateName(CachedAssetState state) {
    switch (state) {
        case CachedAssetState::None:
            return "None";
        case CachedAssetState::Loading:
            return "Loading";
        case CachedAssetState::Loaded:
            return "Loaded";
        case CachedAssetState::Cached:
            return "Cached";
        case CachedAssetState::Leaked:
            return "Leaked";
    }
    return std::to_string(static_cast<int>(state));
}

}  // namespace ql
