#pragma once

#include "engine/MonoBehaviour.h"

namespace ql {

// The component on the hidden routine host that Async::StartCoroutine runs
// routines on; it has no behaviour of its own. Main thread only.
class CoroutineShim final : public engine::MonoBehaviour {};

}  // namespace ql
