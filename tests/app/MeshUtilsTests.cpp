/*
 * Checks generated meshes against vertices, indices, normals and texture coordinates worked out by
 * hand. Each test builds small shapes with few segments, so expected index lists stay short enough
 * to follow, and picks out the places where one block of vertices or triangles gives way to the
 * next. The builders share no state, so the tests can run in any order. Changing the vertex order
 * or winding of a builder breaks these literals even when the shape looks the same.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/graphics/MeshUtils.h"
#include "base/Exceptions.h"

namespace ql {
namespace {

using engine::Vector2;
using engine::Vector3;

// Copies count indices starting at first. The range is not checked, so first + count must not
// exceed the size of the index list. Both iterators must belong to one container, which relies on
// triangles() handing out a reference.
std::vector<int> Triangles(const engine::Mesh& mesh, std::size_t first, std::size_t count) {
    return {mesh.triangles().begin() + static_cast<long>(first),
            mesh.triangles().begin() + static_cast<long>(first + count)};
}

TEST(MeshUtilsTests, QuadCornersFaceForward) {
    // Size works as a half extent: (1, 1) gives corners at plus and minus 1, a quad two units
    // wide. Vertex 0 is centre + right + up.
    auto quad = MeshUtils::Quad(Vector3::Zero(), Vector3::Forward(), Vector3::Up(), Vector2(1, 1));
    EXPECT_EQ(quad->vertices(), (std::vector<Vector3>{{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}));
    EXPECT_EQ(quad->triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // The u coordinate runs against the right vector: vertex 0 at x = 1 has u = 0, and vertex 1 at
    // x = -1 has u = 1.
    EXPECT_EQ(quad->uv(), (std::vector<Vector2>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_TRUE(quad->normals().empty());
    EXPECT_EQ(quad->OptimizeCount(), 0);

    // With Up as the facing direction and Forward as up, right becomes (-1, 0, 0). Vertex 0 is
    // then x = -1 * 2 and z = 5 + 1 * 0.5.
    auto offset = MeshUtils::Quad({0, 0, 5}, Vector3::Up(), Vector3::Forward(), Vector2(2, 0.5f));
    EXPECT_EQ(offset->vertices()[0], Vector3(-2, 0, 5.5f)) << "right = up x forward, scaled by size.x";
}

TEST(MeshUtilsTests, GridVerticesAndTriangleOrder) {
    // Two cells by one need 3 * 2 vertices, stored row by row, so the vertex above index i is i +
    // 3. Cell 0 gives 3, 1, 0 and 3, 4, 1.
    auto grid = MeshUtils::CreateGrid(2, 1, 2, 1);
    EXPECT_EQ(grid->vertices(),
              (std::vector<Vector3>{
                  {-1, 0, -0.5f}, {0, 0, -0.5f}, {1, 0, -0.5f}, {-1, 0, 0.5f}, {0, 0, 0.5f}, {1, 0, 0.5f}}));
    EXPECT_EQ(grid->triangles(), (std::vector<int>{3, 1, 0, 3, 4, 1, 4, 2, 1, 4, 5, 2}));
    EXPECT_EQ(grid->uv()[5], Vector2(1, 1));
    EXPECT_EQ(grid->normals(), std::vector<Vector3>(6, Vector3::Up()));
    EXPECT_EQ(grid->GetBounds().Size(), Vector3(2, 0, 1));
    EXPECT_EQ(grid->OptimizeCount(), 1);

    // One cell by two has a row stride of 2. The second cell starts at vertex 2, and its six
    // indices follow the six of the first cell.
    auto tall = MeshUtils::CreateGrid(1, 1, 1, 2);
    EXPECT_EQ(Triangles(*tall, 6, 6), (std::vector<int>{4, 3, 2, 4, 5, 3})) << "second row starts at sx + 1";
}

TEST(MeshUtilsTests, ArcsFanAroundTheCentre) {
    // Two segments need three rim vertices plus the centre, which is stored last, so each triangle
    // starts with index 3.
    auto flat = MeshUtils::CreateArc(2, 3.14159274f, 2);
    ASSERT_EQ(flat->vertexCount(), 4);
    EXPECT_EQ(flat->vertices()[0], Vector3(2, 0, 0));
    EXPECT_EQ(flat->vertices()[1], Vector3(0, 0, 2));
    EXPECT_EQ(flat->vertices()[2], Vector3(-2, 0, 0));
    EXPECT_EQ(flat->vertices()[3], Vector3::Zero());
    EXPECT_EQ(flat->triangles(), (std::vector<int>{3, 0, 1, 3, 1, 2}));
    EXPECT_EQ(flat->uv()[3], Vector2(0.5f, 0.5f));
    EXPECT_EQ(flat->uv()[1], Vector2(0.5f, 1));

    const Vector3 c(1, 2, 3);
    // Start and centre coincide, so there is no direction to normalise. The vertices must then all
    // fall on the centre despite the radius of 5.
    auto collapsed = MeshUtils::CreateArc(c, c, Vector3::Up(), 5, 1.0f, 3);
    for (const Vector3& v : collapsed->vertices())
        EXPECT_EQ(v, c);

    // This overload turns from +x towards -z, while the flat one above turns from +x towards +z.
    auto turned = MeshUtils::CreateArc(Vector3::Zero(), {3, 0, 0}, Vector3::Up(), 1, 1.57079637f, 1);
    EXPECT_EQ(turned->vertices()[0], Vector3(1, 0, 0)) << "the start direction is normalised";
    EXPECT_EQ(turned->vertices()[1], Vector3(0, 0, -1)) << "a quarter turn about up, left-handed";
}

TEST(MeshUtilsTests, TableDrivenBoxAndFacedBox) {
    // The eight corners are shared between faces, so there can be no normal per face. Corner 0 is
    // centre minus half the size: 1 - 1, 1 - 2, 1 - 3.
    auto box = MeshUtils::CreateBox(Vector3(1, 1, 1), Vector3(2, 4, 6));
    ASSERT_EQ(box->vertexCount(), 8);
    EXPECT_EQ(box->vertices()[0], Vector3(0, -1, -2));
    EXPECT_EQ(box->vertices()[6], Vector3(2, 3, 4));
    EXPECT_EQ(box->triangles().size(), 36u);
    EXPECT_EQ(Triangles(*box, 0, 6), (std::vector<int>{0, 2, 1, 0, 3, 2}));
    EXPECT_TRUE(box->normals().empty());

    // Four vertices for each of six faces let normals differ at the edges. The arguments are
    // halved into y, z and x in that order, and face k starts at vertex 4k and index 6k.
    auto faced = MeshUtils::CreateBox(2, 4, 6);  // dx 3, dy 1, dz 2
    ASSERT_EQ(faced->vertexCount(), 24);
    EXPECT_EQ(faced->vertices()[0], Vector3(-3, -1, 2));
    EXPECT_EQ(faced->vertices()[4], Vector3(-3, 1, -2)) << "the left face starts at p7";
    EXPECT_EQ(faced->normals()[4], Vector3::Left());
    EXPECT_EQ(faced->normals()[20], Vector3::Up());
    EXPECT_EQ(Triangles(*faced, 6, 6), (std::vector<int>{7, 5, 4, 7, 6, 5}));
    EXPECT_EQ(faced->uv()[1], Vector2(0, 1));
}

TEST(MeshUtilsTests, ConeLayout) {
    const int n = 4;
    // The vertices lie in three blocks: bottom centre and ring at 0 to 4, top centre and ring at 5
    // to 9, then the side from 10 in top and bottom pairs.
    auto cone = MeshUtils::CreateCone(2, 1, 0.5f, n, 2);
    EXPECT_EQ(cone->vertexCount(), 2 * (n * 2 + n + 1) + 2);
    // The bottom cap takes 3n indices, the top cap 3n + 3 because of its degenerate first
    // triangle, and the side 6n. For n = 4 that is 12 + 15 + 24 = 51, so the side starts at index
    // 27.
    ASSERT_EQ(cone->triangles().size(), static_cast<std::size_t>(12 * n + 3));
    EXPECT_EQ(cone->vertices()[1], Vector3(0, 0, 1)) << "bottom ring starts one step round";
    EXPECT_EQ(cone->vertices()[n + 1], Vector3(0, 2, 0));
    EXPECT_EQ(cone->vertices()[n + 2], Vector3(0, 2, 0.5f)) << "top ring starts one step round too";
    EXPECT_NEAR(cone->uv()[n + 2].x, cone->uv()[2].x, 1e-5f) << "top coordinates run one step ahead";
    EXPECT_NEAR(cone->uv()[n + 2].y, cone->uv()[2].y, 1e-5f);
    EXPECT_NEAR(cone->uv()[n + 2].y, 0.5f, 1e-5f) << "vertex n + 2 is coloured like angle 2/n, a half turn";
    const int side = 2 * n + 2;
    EXPECT_EQ(cone->vertices()[side], Vector3(0.5f, 2, 0));
    EXPECT_EQ(cone->vertices()[side + 1], Vector3(1, 0, 0));
    // The side ends with a copy of its first pair, so that the seam can have u = 1 where the first
    // pair has another coordinate.
    const int last = cone->vertexCount() - 2;
    EXPECT_EQ(cone->vertices()[last], cone->vertices()[side]);
    EXPECT_EQ(cone->uv()[last], Vector2(1, 1));
    EXPECT_EQ(cone->normals()[side], Vector3(1, 0, 0));
    EXPECT_EQ(Triangles(*cone, 0, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Triangles(*cone, 9, 3), (std::vector<int>{0, 4, 1}));
    EXPECT_EQ(Triangles(*cone, 12, 3), (std::vector<int>{6, 5, 5})) << "the first top triangle is degenerate";
    EXPECT_EQ(Triangles(*cone, 24, 3), (std::vector<int>{6, 9, 5}));
    EXPECT_EQ(Triangles(*cone, 27, 6), (std::vector<int>{12, 11, 10, 12, 13, 11}));
}

TEST(MeshUtilsTests, TubeBlocks) {
    const int n = 3;
    // Four blocks of 2(n + 1) vertices follow each other: two end caps, the outer wall and the
    // inner wall. The second radius of an end is the wall thickness, so the bottom edges lie at 2
    // - 0.25 and 2 + 0.25.
    auto tube = MeshUtils::CreateTube(1, n, 2, 0.5f, 1, 0.2f);
    ASSERT_EQ(tube->vertexCount(), 8 * n + 8);
    ASSERT_EQ(tube->triangles().size(), static_cast<std::size_t>(24 * n));
    EXPECT_EQ(tube->vertices()[0], Vector3(1.75f, 0, 0));
    EXPECT_EQ(tube->vertices()[1], Vector3(2.25f, 0, 0));
    EXPECT_EQ(tube->vertices()[2 * n], tube->vertices()[0]) << "q = n wraps to angle 0";
    EXPECT_EQ(tube->uv()[2 * n], Vector2(0, 1));
    const int outer = 4 * (n + 1);
    EXPECT_EQ(tube->vertices()[outer], Vector3(1.1f, 1, 0));
    EXPECT_EQ(tube->normals()[outer], Vector3(1, 0, 0));
    EXPECT_EQ(tube->normals()[outer + 2 * (n + 1)], Vector3(-1, 0, 0));
    EXPECT_EQ(Triangles(*tube, 0, 6), (std::vector<int>{3, 2, 0, 1, 3, 0}));
    // The second cap starts at vertex 8, not 6, because the repeated seam pair of the first cap is
    // skipped.
    EXPECT_EQ(Triangles(*tube, 6 * n, 6), (std::vector<int>{8, 10, 11, 8, 11, 9}));
}

TEST(MeshUtilsTests, TorusAndSphere) {
    // Five rings of five vertices, the last of each repeating the first, give a ring stride of 5.
    // The index list has room for 25 quads, but 5 rings of 4 quads fill only the first 120
    // entries.
    auto torus = MeshUtils::CreateTorus(2, 0.5f, 4, 4);
    ASSERT_EQ(torus->vertexCount(), 25);
    EXPECT_EQ(torus->vertices()[0], Vector3(2, 0.5f, 0));
    EXPECT_EQ(torus->vertices()[1], Vector3(2.5f, 0, 0));
    EXPECT_EQ(torus->normals()[1], Vector3(1, 0, 0));
    EXPECT_EQ(torus->triangles().size(), 150u);
    EXPECT_EQ(Triangles(*torus, 0, 6), (std::vector<int>{0, 5, 6, 0, 6, 1}));
    EXPECT_EQ(Triangles(*torus, 96, 6), (std::vector<int>{20, 0, 1, 20, 1, 21}))
        << "the last ring closes onto the first";
    EXPECT_EQ(torus->triangles()[120], 0) << "unfilled entries stay 0";

    // One ring of 4 + 1 vertices between two poles gives 7. The top fan fills indices 0 to 11 and
    // the bottom fan 12 to 23 of the 42.
    auto sphere = MeshUtils::CreateSphere(1, 4, 1);
    ASSERT_EQ(sphere->vertexCount(), 7);
    EXPECT_EQ(sphere->vertices()[0], Vector3(0, 1, 0));
    EXPECT_EQ(sphere->vertices()[1], Vector3(1, 0, 0));
    EXPECT_EQ(sphere->vertices()[2], Vector3(0, 0, 1));
    EXPECT_EQ(sphere->vertices()[5], sphere->vertices()[1]);
    EXPECT_EQ(sphere->vertices()[6], Vector3(0, -1, 0));
    EXPECT_EQ(sphere->triangles().size(), 42u);
    EXPECT_EQ(Triangles(*sphere, 0, 3), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Triangles(*sphere, 12, 3), (std::vector<int>{6, 4, 5})) << "bottom fan from V - 3 down";
    EXPECT_EQ(Triangles(*sphere, 21, 3), (std::vector<int>{6, 1, 2}));
    EXPECT_EQ(sphere->uv()[3], Vector2(0.5f, 0.5f));
}

TEST(MeshUtilsTests, CountsBelowOneAreRefused) {
    EXPECT_THROW(MeshUtils::CreateGrid(1, 1, 0, 1), base::ArgumentOutOfRangeException);
    EXPECT_THROW(MeshUtils::CreateArc(1, 1, 0), base::ArgumentOutOfRangeException);
    EXPECT_THROW(MeshUtils::CreateSphere(1, 0, 1), base::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace ql
