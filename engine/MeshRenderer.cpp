/*
 * Computes a renderer's world-space box from the mesh held by the filter on the same scene object.
 */
#include "engine/MeshRenderer.h"

#include "engine/GameObject.h"
#include "engine/MeshFilter.h"
#include "engine/Transform.h"

namespace ql::engine {

Bounds MeshRenderer::GetBounds() const {
    const Transform* t = transform();
    if (!t)
        return {};
    auto filter = GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh())
        return Bounds(t->Position(), Vector3::Zero());
    const Bounds local = filter->SharedMesh()->GetBounds();
    const Matrix4x4 m = t->LocalToWorldMatrix();
    Bounds world(m.MultiplyPoint3x4(local.Min()), Vector3::Zero());
    // Bits 0, 1 and 2 of i choose the high x, y and z: i = 5 gives (hi.x, lo.y, hi.z). Under
    // rotation any corner can become an extreme.
    for (int i = 0; i < 8; ++i) {
        const Vector3 lo = local.Min(), hi = local.Max();
        world.Encapsulate(
            m.MultiplyPoint3x4({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    }
    return world;
}

}  // namespace ql::engine
