#pragma once

#include <memory>

#include "engine/Object.h"
#include "engine/math/Bounds.h"

namespace ql::engine {

// A mesh asset, as far as it is needed headless: the box around its
// vertices in its own space. Main thread only.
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

private:
    Bounds _bounds;
};

}  // namespace ql::engine
