/*
 * Holds an image element's texture and works out the size the element asks of the layout.
 */
#include "engine/ui/Image.h"

#include "engine/Texture2D.h"

namespace ql::engine {

void Image::SetImage(std::shared_ptr<Texture2D> texture) {
    _image = std::move(texture);
    // Layout is marked as well as repaint because the measured size depends on the texture.
    IncrementVersion(VersionChangeType::Layout | VersionChangeType::Repaint);
}

Vector2 Image::MeasureContent(float width, MeasureMode widthMode, float height, MeasureMode heightMode) {
    if (!_image)
        return {widthMode == MeasureMode::Exactly ? width : 0,
                heightMode == MeasureMode::Exactly ? height : 0};
    // Only the shown part counts: a 200 pixel wide texture with uv.width 0.5 measures 100.
    const float tw = static_cast<float>(_image->Width()) * uv.width;
    const float th = static_cast<float>(_image->Height()) * uv.height;
    // One given side keeps the picture's aspect ratio for the other.
    if (widthMode == MeasureMode::Exactly && heightMode != MeasureMode::Exactly)
        return {width, tw > 0 ? width * th / tw : 0};
    // A 200 by 100 picture at height 50 gets width 50 * 200 / 100 = 100.
    if (heightMode == MeasureMode::Exactly && widthMode != MeasureMode::Exactly)
        return {th > 0 ? height * tw / th : 0, height};
    return {widthMode == MeasureMode::Exactly ? width : tw, heightMode == MeasureMode::Exactly ? height : th};
}

}  // namespace ql::engine
