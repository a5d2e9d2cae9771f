#pragma once

namespace ql {

// Signal payload: close the mini profile.
struct CloseMiniProfileRequest {};

}  // namespace ql
