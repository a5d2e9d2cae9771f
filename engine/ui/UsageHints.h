#pragma once

#include <cstdint>

namespace ql::engine {

// Hints an element gives about how it will change; the headless drawing
// keeps them for code that reads them back.
enum class UsageHints : uint32_t {
    None = 0,
    DynamicTransform = 1,
    GroupTransform = 2,
    MaskContainer = 4,
    DynamicColor = 8
};

}  // namespace ql::engine
