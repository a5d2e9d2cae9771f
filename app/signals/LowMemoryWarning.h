#pragma once

namespace ql {

// Signal payload: memory is low.
struct LowMemoryWarning {};

}  // namespace ql
