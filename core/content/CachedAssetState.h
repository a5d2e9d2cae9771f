#pragma once

#include <cstdint>
#include <string>

namespace ql {

// Where an asset identity stands in the asset manager. Leaked is never set.
enum class CachedAssetState : int32_t { None = 0, Loading = 1, Loaded = 2, Cached = 3, Leaked = 4 };

std::string CachedAssetStateName(CachedAssetState state);

}  // namespace ql
