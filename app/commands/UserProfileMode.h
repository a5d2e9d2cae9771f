#pragma once

#include <cstdint>

namespace ql {

// What a user's profile opens as.
enum class UserProfileMode : std::int32_t { Default = 0, OutfitInspector = 1, AvatarMenu = 2 };

}  // namespace ql
