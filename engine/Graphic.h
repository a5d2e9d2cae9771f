#pragma once

#include "engine/Behaviour.h"
#include "engine/math/Color.h"
namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// A drawable element of the canvas UI (image, text): its colour. Main
// thread only.
class Graphic : public Behaviour {
public:
    const Color& GetColor() const noexcept { return _color; }
    void SetColor(const Color& color) noexcept { _color = color; }

private:
    Color _color = Color::White();
};

// Tweenable by name: "color".
void RegisterMembers(base::MemberTypeBuilder<Graphic>& type);

}  // namespace ql::engine
