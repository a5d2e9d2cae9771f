#pragma once

#include <cstdint>

namespace ql {

// Whether a full-screen popup gets a navigation bar, and with a close button.
enum class PopupNavControllerStyle : std::int32_t { None = 0, Default = 1, WithCloseButton = 2 };

}  // namespace ql
