#pragma once

#include "engine/MonoBehaviour.h"

namespace ql {

// A marker component for the editor's scene selection; no state, no
// behaviour.
class SelectionBase final : public engine::MonoBehaviour {};

}  // namespace ql
