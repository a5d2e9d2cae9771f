#pragma once

#include <cstdint>

namespace ql {

// What a shared link leads to.
enum class ShareContentType : std::int32_t {
    UserProfile = 0,
    Room = 1,
    World = 2,
    FeedPost = 3,
    InviteLink = 4
};

}  // namespace ql
