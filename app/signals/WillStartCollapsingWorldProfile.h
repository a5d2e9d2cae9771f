#pragma once

namespace ql {

// Signal payload: the world profile starts collapsing.
struct WillStartCollapsingWorldProfile {};

}  // namespace ql
