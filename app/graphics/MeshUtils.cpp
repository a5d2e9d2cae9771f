/*
 * Builds meshes for simple shapes from a few sizes and segment counts. Most builders fill parallel
 * arrays, where one index means the same vertex in positions, normals and texture coordinates,
 * then list triangles as indices into them and pass everything to a common last step. The quad and
 * the centre-and-size box set up their mesh directly instead. Triangle formulas depend on the
 * exact order in which vertices were added, so the two must change together. Positions are
 * repeated where a seam or a hard edge needs a second normal or texture coordinate.
 */
#include "app/graphics/MeshUtils.h"

#include <cmath>
#include <vector>

#include "base/Exceptions.h"
#include "engine/math/Quaternion.h"

namespace ql {

using engine::Mesh;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kTau = 6.2831855f;
constexpr float kPi = 3.14159274f;
// Angles are kept in radians here, but Quaternion::AngleAxis is given degrees.
constexpr float kRad2Deg = 57.29578f;

// The angle is a fraction of a full circle: turn 0 lies on +X and turn 0.25 on +Z. With radius 1
// and y 0 the result has unit length, so the builders also use it as a sideways normal.
Vector3 Ring(float turn, float radius, float y) {
    const float a = turn * kTau;
    return {std::cos(a) * radius, y, std::sin(a) * radius};
}

// Vectors too short to have a usable direction give zero instead of a division by almost nothing,
// as happens for a shape of radius 0.
Vector3 NormalizedOrZero(const Vector3& v) {
    const float m = v.Magnitude();
    return m > 0.00001f ? v / m : Vector3::Zero();
}

// Places a cap vertex on a circle of radius 0.5 around (0.5, 0.5), so the cap fills the 0 to 1
// texture square: turn 0 gives (1, 0.5), turn 0.25 gives (0.5, 1).
Vector2 Disc(float turn) {
    const float a = turn * kTau;
    return {std::cos(a) * 0.5f + 0.5f, std::sin(a) * 0.5f + 0.5f};
}

// The first three arrays must have equal length and every triangle index must be below it. The
// arrays are moved into the mesh, and bounds are computed only once the vertices are in place.
std::shared_ptr<Mesh> Finish(std::vector<Vector3> vertices, std::vector<Vector3> normals,
                             std::vector<Vector2> uv, std::vector<int> triangles) {
    auto mesh = Mesh::Create();
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    mesh->Optimize();
    return mesh;
}

// Called before any work, since the counts are later divisors and array sizes; a count of 0 or
// less throws.
void RequirePositive(int count, const char* name) {
    if (count < 1)
        throw base::ArgumentOutOfRangeException(std::string(name) + " must be at least 1");
}

// Closes a rim of k + 1 points into a fan around the centre. The centre is appended after the rim,
// at index k + 1, and its texture coordinate must likewise come last. With k = 2 the triangles are
// (3, 0, 1) and (3, 1, 2). The angle, in radians, serves only the texture coordinates.
std::shared_ptr<Mesh> Arc(const std::vector<Vector3>& rim, const Vector3& center, float angle, int k) {
    std::vector<Vector3> vertices(rim);
    vertices.push_back(center);
    std::vector<Vector3> normals(vertices.size(), Vector3::Up());
    std::vector<Vector2> uv;
    uv.reserve(vertices.size());
    for (int i = 0; i <= k; ++i) {
        const float t = static_cast<float>(i) / k * angle;
        uv.emplace_back(std::cos(t) * 0.5f + 0.5f, std::sin(t) * 0.5f + 0.5f);
    }
    uv.emplace_back(0.5f, 0.5f);
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(k) * 3);
    for (int j = 0; j < k; ++j)
        triangles.insert(triangles.end(), {k + 1, j, j + 1});
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

}  // namespace

std::shared_ptr<Mesh> MeshUtils::Quad(const Vector3& c, const Vector3& n, const Vector3& u,
                                      const Vector2& s) {
    // The size holds half extents: for perpendicular unit n and u, s = (1, 2) gives a quad 2 wide
    // and 4 high.
    const Vector3 right = s.x * Vector3::Cross(n, u);
    const Vector3 up = s.y * u;
    auto mesh = Mesh::Create();
    mesh->SetVertices({c - right + up, c + right + up, c + right - up, c - right - up});
    mesh->SetUVs({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

// Only the direction from c to start matters; the distance comes from r. If start equals c the
// direction is zero and the whole rim falls onto the centre. An angle of pi / 2 with k = 2 puts
// rim points at 0, 45 and 90 degrees about the axis.
std::shared_ptr<Mesh> MeshUtils::CreateArc(const Vector3& c, const Vector3& start, const Vector3& axis,
                                           float r, float angle, int k) {
    RequirePositive(k, "segments");
    const Vector3 dir = NormalizedOrZero(start - c);
    std::vector<Vector3> rim;
    rim.reserve(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i <= k; ++i) {
        const float degrees = static_cast<float>(i) / k * angle * kRad2Deg;
        rim.push_back(c + Quaternion::AngleAxis(degrees, axis) * dir * r);
    }
    return Arc(rim, c, angle, k);
}

// The flat form lies in the XZ plane around the origin, starting on +X and opening towards +Z for
// a positive angle.
std::shared_ptr<Mesh> MeshUtils::CreateArc(float r, float angle, int k) {
    RequirePositive(k, "segments");
    std::vector<Vector3> rim;
    rim.reserve(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i <= k; ++i) {
        const float t = static_cast<float>(i) / k * angle;
        rim.emplace_back(std::cos(t) * r, 0.0f, std::sin(t) * r);
    }
    return Arc(rim, Vector3::Zero(), angle, k);
}

std::shared_ptr<Mesh> MeshUtils::CreateGrid(float w, float h, int sx, int sy) {
    RequirePositive(sx, "segmentsX");
    RequirePositive(sy, "segmentsY");
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    // Rows are stored one after another with sx + 1 vertices each, one more than the cells in a
    // row; the triangle indices below rely on this.
    for (int y = 0; y <= sy; ++y)
        for (int x = 0; x <= sx; ++x) {
            const float fx = static_cast<float>(x) / sx, fy = static_cast<float>(y) / sy;
            vertices.emplace_back((fx - 0.5f) * w, 0.0f, (fy - 0.5f) * h);
            uv.emplace_back(fx, fy);
        }
    std::vector<Vector3> normals(vertices.size(), Vector3::Up());
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(sx) * sy * 6);
    for (int l = 0; l < sx * sy; ++l) {
        // The cell's first corner: column l % sx, plus whole rows of sx + 1 vertices. The integer
        // division must come before the multiplication. With sx = 3, cell 4 is column 1 of row 1,
        // so a = 1 + 4 = 5 and its corners are 5, 6, 9 and 10.
        const int a = l % sx + l / sx * (sx + 1);
        triangles.insert(triangles.end(), {a + sx + 1, a + 1, a, a + sx + 1, a + sx + 2, a + 1});
    }
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

std::shared_ptr<Mesh> MeshUtils::CreateBox(const Vector3& center, const Vector3& size) {
    std::vector<Vector3> vertices;
    for (const Vector3& corner : s_boxVerticies)
        vertices.push_back(center + Vector3::Scale(size, corner));
    auto mesh = Mesh::Create();
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::vector<int>(std::begin(s_boxTriangles), std::end(s_boxTriangles)));
    return mesh;
}

std::shared_ptr<Mesh> MeshUtils::CreateBox(float width, float height, float depth) {
    // Depth runs along X, width along Y and height along Z, each halved because the box is centred
    // on the origin.
    const float dx = depth / 2, dy = width / 2, dz = height / 2;
    const Vector3 p[8] = {{-dx, -dy, dz}, {dx, -dy, dz}, {dx, -dy, -dz}, {-dx, -dy, -dz},
                          {-dx, dy, dz},  {dx, dy, dz},  {dx, dy, -dz},  {-dx, dy, -dz}};
    struct Face {
        int corners[4];
        Vector3 normal;
    };
    const Face faces[6] = {{{0, 1, 2, 3}, Vector3::Down()},    {{7, 4, 0, 3}, Vector3::Left()},
                           {{4, 5, 1, 0}, Vector3::Forward()}, {{6, 7, 3, 2}, Vector3::Back()},
                           {{5, 6, 2, 1}, Vector3::Right()},   {{7, 6, 5, 4}, Vector3::Up()}};
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    // Each face gets its own four copies of the corners, 24 vertices in all, because a corner
    // shared by three faces needs three different normals.
    for (const Face& face : faces) {
        const int b = static_cast<int>(vertices.size());
        for (int corner : face.corners) {
            vertices.push_back(p[corner]);
            normals.push_back(face.normal);
        }
        uv.insert(uv.end(), {{1, 1}, {0, 1}, {0, 0}, {1, 0}});
        // Both triangles share the diagonal from b + 1 to b + 3, so the corner order in the face
        // table decides which way the face points.
        triangles.insert(triangles.end(), {b + 3, b + 1, b, b + 3, b + 2, b + 1});
    }
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

std::shared_ptr<Mesh> MeshUtils::CreateCone(float h, float rb, float rt, int n, int segments) {
    RequirePositive(n, "sides");
    RequirePositive(segments, "heightSegments");
    const int sidePairs = n * segments + 1;
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    const auto turn = [n](int i) { return static_cast<float>(i) / n; };

    // Vertex order: base centre at 0, base ring at 1 to n, top centre at n + 1, top ring at n + 2
    // to 2n + 1, then side pairs from 2n + 2. The caps have their own rings because their normals
    // point down and up, while the side's point outwards.
    vertices.emplace_back(0.0f, 0.0f, 0.0f);
    normals.push_back(Vector3::Down());
    uv.emplace_back(0.5f, 0.5f);
    for (int i = 1; i <= n; ++i) {
        vertices.push_back(Ring(turn(i), rb, 0));
        normals.push_back(Vector3::Down());
        uv.push_back(Disc(turn(i)));
    }
    vertices.emplace_back(0.0f, h, 0.0f);
    normals.push_back(Vector3::Up());
    uv.emplace_back(0.5f, 0.5f);
    for (int i = n + 2; i <= 2 * n + 1; ++i) {
        vertices.push_back(Ring(turn(i - n - 1), rt, h));
        normals.push_back(Vector3::Up());
        // Coordinates by the vertex index itself: one step ahead of the position.
        uv.push_back(Disc(turn(i)));
    }
    for (int q = 0; q < sidePairs; ++q) {
        // The last pair goes back to angle 0 exactly, avoiding rounding from a full turn, but
        // takes u = 1 where the first pair has u = 0.
        const int angleStep = q == sidePairs - 1 ? 0 : q;
        vertices.push_back(Ring(turn(angleStep), rt, h));
        vertices.push_back(Ring(turn(angleStep), rb, 0));
        const Vector3 side = Ring(turn(angleStep), 1, 0);
        normals.push_back(side);
        normals.push_back(side);
        const bool last = q == sidePairs - 1;
        const float u = last ? 1.0f : turn(q);
        uv.emplace_back(u, 1.0f);
        uv.emplace_back(u, 0.0f);
    }

    std::vector<int> triangles;
    // Base fan n triangles, top fan n + 1, side 2n: 4n + 1 triangles, or 51 indices for n = 4. The
    // additional one is the first of the top loop, which names the centre twice and so has no
    // area.
    triangles.reserve(static_cast<std::size_t>(12 * n + 3));
    for (int t = 0; t <= n - 2; ++t)
        triangles.insert(triangles.end(), {0, t + 1, t + 2});
    // The fan's closing triangle joins the last ring vertex to the first, as the cap rings do not
    // repeat their start.
    triangles.insert(triangles.end(), {0, n, 1});
    for (int t = n; t <= 2 * n - 1; ++t)
        triangles.insert(triangles.end(), {t + 2, t + 1, n + 1});
    triangles.insert(triangles.end(), {n + 2, 2 * n + 1, n + 1});
    // Here l is the upper vertex of a side pair, l + 1 the lower one, and l + 2 and l + 3 the next
    // pair. For n = 4, l takes 10, 12, 14 and 16.
    for (int l = 2 * n + 2; l <= 4 * n; l += 2)
        triangles.insert(triangles.end(), {l + 2, l + 1, l, l + 2, l + 3, l + 1});
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

std::shared_ptr<Mesh> MeshUtils::CreateTube(float h, int n, float rb, float tb, float rt, float tt) {
    RequirePositive(n, "sides");
    // Each radius is the middle of the wall, with half the thickness on either side: radius 1 and
    // thickness 0.5 give 0.75 and 1.25.
    const float rbIn = rb - tb / 2, rbOut = rb + tb / 2, rtIn = rt - tt / 2, rtOut = rt + tt / 2;
    struct Block {
        float r0, y0, r1, y1;
        int normal;  // 0 down, 1 up, 2 outward, 3 inward
        bool capUv;
    };
    // Bottom ring, top ring, outer wall and inner wall, each a strip between two circles. The
    // order matters, because the winding below is chosen by block index.
    const Block blocks[4] = {{rbIn, 0, rbOut, 0, 0, true},
                             {rtIn, h, rtOut, h, 1, true},
                             {rtOut, h, rbOut, 0, 2, false},
                             {rtIn, h, rbIn, 0, 3, false}};
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    for (const Block& block : blocks)
        for (int q = 0; q <= n; ++q) {
            // The closing pair reuses angle 0 so that it meets the first one exactly, while f
            // still reaches 1 for the texture.
            const float angleTurn = q == n ? 0.0f : static_cast<float>(q) / n;
            const float f = static_cast<float>(q) / n;
            vertices.push_back(Ring(angleTurn, block.r0, block.y0));
            vertices.push_back(Ring(angleTurn, block.r1, block.y1));
            Vector3 normal;
            switch (block.normal) {
                case 0:
                    normal = Vector3::Down();
                    break;
                case 1:
                    normal = Vector3::Up();
                    break;
                case 2:
                    normal = Ring(angleTurn, 1, 0);
                    break;
                default:
                    normal = -Ring(angleTurn, 1, 0);
                    break;
            }
            normals.push_back(normal);
            normals.push_back(normal);
            if (block.capUv) {
                uv.emplace_back(0.0f, f);
                uv.emplace_back(1.0f, f);
            } else {
                uv.emplace_back(f, 0.0f);
                uv.emplace_back(f, 1.0f);
            }
        }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(24 * n));
    for (int blockIndex = 0; blockIndex < 4; ++blockIndex)
        for (int q = 0; q < n; ++q) {
            // A block holds n + 1 pairs, so 2(n + 1) vertices. With n = 4, block 1 and q = 2 give
            // b = 10 + 4 = 14, a quad of vertices 14 to 17.
            const int b = blockIndex * 2 * (n + 1) + 2 * q;
            // Bottom and top list their circles in the same order but face opposite ways, as do
            // the outer and inner walls; one of each two therefore needs the reverse winding.
            if (blockIndex == 0 || blockIndex == 3)
                triangles.insert(triangles.end(), {b + 3, b + 2, b, b + 1, b + 3, b});
            else
                triangles.insert(triangles.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
        }
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

std::shared_ptr<Mesh> MeshUtils::CreateTorus(float R, float t, int m, int n) {
    RequirePositive(m, "radiusSegments");
    RequirePositive(n, "sides");
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    // Lays m + 1 rings of n + 1 vertices. The last ring, and the last vertex of each ring, repeat
    // the first position with texture coordinate 1.
    for (int i = 0; i <= m; ++i) {
        const float A = i == m ? 0.0f : static_cast<float>(i) / m * kTau;
        const Vector3 centre(R * std::cos(A), 0.0f, R * std::sin(A));
        const Quaternion turn = Quaternion::AngleAxis(-A * kRad2Deg, Vector3::Up());
        for (int j = 0; j <= n; ++j) {
            const float B = j == n ? 0.0f : static_cast<float>(j) / n * kTau;
            const Vector3 v = centre + turn * Vector3(t * std::sin(B), t * std::cos(B), 0.0f);
            vertices.push_back(v);
            normals.push_back(NormalizedOrZero(v - centre));
            uv.emplace_back(static_cast<float>(i) / m, static_cast<float>(j) / n);
        }
    }
    // Zero-filled with six slots per vertex, more than the loop writes. For m = 2 and n = 3 there
    // are 72 slots and 54 are written; the rest stay as triangles naming vertex 0 three times,
    // which have no area.
    std::vector<int> triangles(vertices.size() * 6, 0);
    std::size_t pos = 0;
    for (int i = 0; i <= m; ++i)
        for (int k = 0; k < n; ++k) {
            if (triangles.size() - pos <= 6)
                continue;
            const int b = k + (n + 1) * i;
            // There is no ring after the last, so it links back to ring 0, keeping indices within
            // the vertices. Those two rings coincide, so these quads have no area.
            const int c = i == m ? k : k + (n + 1) * (i + 1);
            for (int index : {b, c, c + 1, b, c + 1, b + 1})
                triangles[pos++] = index;
        }
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

std::shared_ptr<Mesh> MeshUtils::CreateSphere(float r, int lon, int lat) {
    RequirePositive(lon, "longitude");
    RequirePositive(lat, "latitude");
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    vertices.emplace_back(0.0f, r, 0.0f);
    uv.emplace_back(0.0f, 1.0f);
    for (int j = 1; j <= lat; ++j) {
        // The rings divide the way between the poles evenly, leaving out the poles themselves: lat
        // = 3 gives 45, 90 and 135 degrees from the top.
        const float a = j * kPi / (lat + 1);
        for (int k = 0; k <= lon; ++k) {
            const float b = k == lon ? 0.0f : static_cast<float>(k) / lon * kTau;
            vertices.emplace_back(std::sin(a) * std::cos(b) * r, std::cos(a) * r,
                                  std::sin(a) * std::sin(b) * r);
            uv.emplace_back(static_cast<float>(k) / lon, 1.0f - static_cast<float>(j) / (lat + 1));
        }
    }
    vertices.emplace_back(0.0f, -r, 0.0f);
    uv.emplace_back(0.0f, 0.0f);
    std::vector<Vector3> normals;
    // The sphere is centred on the origin, so a vertex's direction from there is its normal.
    for (const Vector3& v : vertices)
        normals.push_back(NormalizedOrZero(v));

    const int V = static_cast<int>(vertices.size());
    // As in the torus, unwritten slots remain zero and form triangles without area. With lon = 4
    // and lat = 3 there are 17 vertices, 102 slots and 72 written indices.
    std::vector<int> triangles(static_cast<std::size_t>(V) * 6, 0);
    std::size_t pos = 0;
    const auto put = [&](int a, int b, int c) {
        triangles[pos++] = a;
        triangles[pos++] = b;
        triangles[pos++] = c;
    };
    // The top cap joins pole 0 to the first ring, which starts at index 1.
    for (int k = 0; k < lon; ++k)
        put(k + 2, k + 1, 0);
    for (int l = 0; l <= lat - 2; ++l)
        for (int m = 0; m < lon; ++m) {
            // Skips the pole and l full rings; adding lon + 1 reaches the vertex one ring down.
            // With lon = 4, l = 1 and m = 2, h = 8 and the quad is 8, 9, 14, 13. A single ring has
            // no bands, only the caps.
            const int h = 1 + l * (lon + 1) + m;
            put(h, h + 1, h + lon + 2);
            put(h, h + lon + 2, h + lon + 1);
        }
    // The bottom pole is V - 1 and the last ring ends at V - 2, so h starts at V - 3 to leave room
    // for h + 1. For V = 17 and lon = 4, h runs from 14 down to 11.
    for (int h = V - 3; h >= V - 2 - lon; --h)
        put(V - 1, h, h + 1);
    return Finish(std::move(vertices), std::move(normals), std::move(uv), std::move(triangles));
}

}  // namespace ql
