#pragma once

#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

class Texture2D;

// A UI element that shows a picture multiplied by a tint, fitted to its box
// by its scale mode. Without a size of its own it takes the picture's size.
class Image : public VisualElement {
public:
    using VisualElement::VisualElement;
    const char* TypeName() const noexcept override { return "Image"; }

    const Color& TintColor() const noexcept { return _tintColor; }
    void SetTintColor(const Color& color) noexcept {
        _tintColor = color;
        MarkDirtyRepaint();
    }
    const std::shared_ptr<Texture2D>& image() const noexcept { return _image; }
    void SetImage(std::shared_ptr<Texture2D> texture);
    ScaleMode scaleMode() const noexcept { return _scaleMode; }
    void SetScaleMode(ScaleMode mode) {
        _scaleMode = mode;
        MarkDirtyRepaint();
    }
    // The part of the picture shown, in 0..1 texture coordinates.
    Rect uv{0, 0, 1, 1};

    bool HasMeasureFunction() const noexcept override { return true; }
    Vector2 MeasureContent(float width, MeasureMode widthMode, float height, MeasureMode heightMode) override;

private:
    Color _tintColor = Color::White();
    std::shared_ptr<Texture2D> _image;
    ScaleMode _scaleMode = ScaleMode::ScaleToFit;
};

// Tweenable by name: "tintColor".
void RegisterMembers(base::MemberTypeBuilder<Image>& type);

}  // namespace ql::engine
