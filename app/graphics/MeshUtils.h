#pragma once

#include <memory>

#include "engine/Mesh.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace ql {

// Simple meshes built in code. y is up; ring angles are fractions of a full
// turn; a ring position at angle a and radius r is (cos a * r, y, sin a * r).
// Every generator returns a new mesh with its vertices in a fixed order and
// its triangles in the order written; all but Quad and the table-driven box
// also set normals and texture coordinates, recompute the bounds and let
// the engine optimise. Main thread, as meshes are.
class MeshUtils {
public:
    // size is the half extent along right (normal x up) and up.
    static std::shared_ptr<engine::Mesh> Quad(const engine::Vector3& center, const engine::Vector3& normal,
                                              const engine::Vector3& up, const engine::Vector2& size);
    static std::shared_ptr<engine::Mesh> CreateArc(const engine::Vector3& center,
                                                   const engine::Vector3& start, const engine::Vector3& axis,
                                                   float radius, float angle, int segments);
    static std::shared_ptr<engine::Mesh> CreateArc(float radius, float angle, int segments);
    static std::shared_ptr<engine::Mesh> CreateGrid(float width, float height, int segmentsX = 1,
                                                    int segmentsY = 1);
    static std::shared_ptr<engine::Mesh> CreateBox(const engine::Vector3& center,
                                                   const engine::Vector3& size);
    static std::shared_ptr<engine::Mesh> CreateBox(float width, float height, float depth);
    static std::shared_ptr<engine::Mesh> CreateCone(float height, float bottomRadius, float topRadius,
                                                    int sides, int heightSegments);
    static std::shared_ptr<engine::Mesh> CreateTube(float height, int sides, float bottomRadius,
                                                    float bottomThickness, float topRadius,
                                                    float topThickness);
    static std::shared_ptr<engine::Mesh> CreateTorus(float radius, float thickness, int radiusSegments,
                                                     int sides);
    static std::shared_ptr<engine::Mesh> CreateSphere(float radius, int longitude, int latitude);

    static constexpr engine::Vector3 s_boxVerticies[8] = {
        {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
        {-0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, -0.5f}};
    static constexpr int s_boxTriangles[36] = {0, 2, 1, 0, 3, 2, 2, 3, 4, 2, 4, 5, 1, 2, 5, 1, 5, 6,
                                               0, 7, 4, 0, 4, 1, 5, 4, 7, 5, 7, 6, 0, 6, 7, 0, 1, 6};
};

}  // namespace ql
