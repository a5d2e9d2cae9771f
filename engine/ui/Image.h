#pragma once

#include "engine/math/Color.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

// A retained-mode UI element that shows a picture multiplied by a tint.
class Image : public VisualElement {
public:
    using VisualElement::VisualElement;

    const Color& TintColor() const noexcept { return _tintColor; }
    void SetTintColor(const Color& color) noexcept { _tintColor = color; }

private:
    Color _tintColor = Color::White();
};

// Tweenable by name: "tintColor".
void RegisterMembers(base::MemberTypeBuilder<Image>& type);

}  // namespace ql::engine
