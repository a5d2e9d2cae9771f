#pragma once

#include "engine/Renderer.h"

namespace ql::engine {

// Draws the mesh of its scene object's mesh filter; its bounds are the
// mesh's box carried into world space (the box around the eight corners),
// or a zero box at the object's position without a mesh. Main thread only.
class MeshRenderer final : public Renderer {
public:
    Bounds GetBounds() const override;
};

}  // namespace ql::engine
