#pragma once

#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace ql::engine {

// A mesh asset, as far as it is needed headless: vertex positions, normals,
// texture coordinates, a triangle index list and the box around its
// vertices in its own space. Setting vertices keeps the bounds as they were
// until RecalculateBounds; Optimize stands for the device-side reordering
// and only counts here (the order of vertices and indices is kept). Main
// thread only.
class Mesh final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit Mesh(Passkey) : Object("Mesh") {}
    static std::shared_ptr<Mesh> Create(const Bounds& bounds = {}) {
        auto mesh = std::make_shared<Mesh>(Passkey{});
        mesh->_bounds = bounds;
        return mesh;
    }

    const Bounds& GetBounds() const noexcept { return _bounds; }
    void SetBounds(const Bounds& bounds) noexcept { _bounds = bounds; }

    const std::vector<Vector3>& vertices() const noexcept { return _vertices; }
    const std::vector<Vector3>& normals() const noexcept { return _normals; }
    const std::vector<Vector2>& uv() const noexcept { return _uv; }
    const std::vector<int>& triangles() const noexcept { return _triangles; }
    int vertexCount() const noexcept { return static_cast<int>(_vertices.size()); }

    void SetVertices(std::vector<Vector3> vertices) { _vertices = std::move(vertices); }
    void SetNormals(std::vector<Vector3> normals) { _normals = std::move(normals); }
    void SetUVs(std::vector<Vector2> uv) { _uv = std::move(uv); }
    void SetTriangles(std::vector<int> triangles) { _triangles = std::move(triangles); }

    void RecalculateBounds() {
        if (_vertices.empty()) {
            _bounds = {};
            return;
        }
        Bounds bounds(_vertices.front(), Vector3::Zero());
        for (const Vector3& v : _vertices)
            bounds.Encapsulate(v);
        _bounds = bounds;
    }
    void Optimize() noexcept { ++_optimizeCount; }
    int OptimizeCount() const noexcept { return _optimizeCount; }

private:
    Bounds _bounds;
    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv;
    std::vector<int> _triangles;
    int _optimizeCount = 0;
};

}  // namespace ql::engine
