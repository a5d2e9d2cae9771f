#pragma once

#include <cstdint>

namespace ql {

// The badge shown beside a user's name. The users layer adds the badges it
// knows; None draws nothing.
enum class UserNameBadge : int32_t {
    None = 0,
};

}  // namespace ql
