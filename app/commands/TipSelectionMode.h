#pragma once

#include <cstdint>

namespace ql {

// Where a tip is given from.
enum class TipSelectionMode : std::int32_t { Inbox = 0, VW = 1, TipJar = 2 };

}  // namespace ql
