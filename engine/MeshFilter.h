#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/Mesh.h"

namespace ql::engine {

// Hands its scene object's mesh to the mesh renderer. Main thread only.
class MeshFilter final : public Component {
public:
    const std::shared_ptr<Mesh>& SharedMesh() const noexcept { return _mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) noexcept { _mesh = std::move(mesh); }

private:
    std::shared_ptr<Mesh> _mesh;
};

}  // namespace ql::engine
