#pragma once

#include "engine/Renderer.h"
#include "engine/math/Color.h"
namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// Draws a sprite multiplied by a colour. Main thread only.
class SpriteRenderer final : public Renderer {
public:
    const Color& GetColor() const noexcept { return _color; }
    void SetColor(const Color& color) noexcept { _color = color; }

private:
    Color _color = Color::White();
};

// Tweenable by name: "color".
void RegisterMembers(base::MemberTypeBuilder<SpriteRenderer>& type);

}  // namespace ql::engine
