#pragma once

#include <cstdint>

namespace ql {

// Signal payload: the screen's pixel size changed (both dimensions differ).
struct ScreenSizeChanged {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

}  // namespace ql
