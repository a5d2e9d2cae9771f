/*
 * Creates textures of a checked size and gives bounds-checked access to single pixels in one flat
 * array.
 */
#include "engine/Texture2D.h"

#include "base/Exceptions.h"

namespace ql::engine {

Texture2D::Texture2D(Passkey, int width, int height)
    : Object("Texture2D"),
      _width(width),
      _height(height),
      _pixels(static_cast<std::size_t>(width) * height) {}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height) {
    // Checked before construction, because a negative size cast to size_t would ask for an
    // enormous array.
    if (width < 1 || height < 1)
        throw base::ArgumentOutOfRangeException("A texture needs a positive size.");
    return std::make_shared<Texture2D>(Passkey{}, width, height);
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        return Color::Clear();
    // At width 4, pixel (1, 2) is at index 9; the cast makes the multiplication run in size_t.
    return _pixels[static_cast<std::size_t>(y) * _width + x];
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        return;
    _pixels[static_cast<std::size_t>(y) * _width + x] = color;
}

}  // namespace ql::engine
