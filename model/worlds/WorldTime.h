#pragma once

#include <cstdint>

#include "base/DateTime.h"

namespace ql {

// The world service sends its times as Unix seconds.
struct WorldTime {
    static base::DateTime FromUnixSeconds(int64_t seconds);
};

}  // namespace ql
