#pragma once

#include "engine/Component.h"
#include "engine/math/Bounds.h"

namespace ql::engine {

// A component that draws its scene object. Headless: it only knows the
// world-space box it would cover. Main thread only.
class Renderer : public Component {
public:
    bool Enabled() const noexcept { return _enabled; }
    void SetEnabled(bool enabled) noexcept { _enabled = enabled; }

    // The world-space axis-aligned box around what it draws.
    virtual Bounds GetBounds() const { return _bounds; }
    void SetBounds(const Bounds& bounds) noexcept { _bounds = bounds; }

protected:
    Renderer() = default;

private:
    Bounds _bounds;
    bool _enabled = true;
};

}  // namespace ql::engine
