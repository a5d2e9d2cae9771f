#pragma once

#include <cstdint>

namespace ql {

// The badge shown beside a user's name; None draws nothing.
enum class UserNameBadge : int32_t {
    None = 0,
    Bot = 1,
    Owner = 2,
    Staff = 3,
    QLPlus = 4,
    Moderator = 5,
};

}  // namespace ql
