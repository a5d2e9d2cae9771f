#pragma once

#include <cstdint>

namespace ql {

// The thermal states of the operating system's power service.
enum class AndroidThermalStatus : int32_t {
    THERMAL_STATUS_UNKNOWN = -1,
    THERMAL_STATUS_NONE = 0,
    THERMAL_STATUS_LIGHT = 1,
    THERMAL_STATUS_MODERATE = 2,
    THERMAL_STATUS_SEVERE = 3,
    THERMAL_STATUS_CRITICAL = 4,
    THERMAL_STATUS_EMERGENCY = 5,
    THERMAL_STATUS_SHUTDOWN = 6,
};

}  // namespace ql
