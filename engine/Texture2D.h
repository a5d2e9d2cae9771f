#pragma once

#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/math/Color.h"

namespace ql::engine {

// A texture with a CPU copy of its pixels, row by row from the bottom
// (pixel (x, y) at index y * width + x). Apply stands for the upload to the
// graphics device and only counts it here. Out-of-range pixel reads give
// clear black and writes are ignored. Main thread only.
class Texture2D final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    Texture2D(Passkey, int width, int height);
    // Sizes below 1 are rejected with ArgumentOutOfRangeException.
    static std::shared_ptr<Texture2D> Create(int width, int height);

    int Width() const noexcept { return _width; }
    int Height() const noexcept { return _height; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    const std::vector<Color>& Pixels() const noexcept { return _pixels; }
    void Apply() noexcept { ++_applyCount; }
    int ApplyCount() const noexcept { return _applyCount; }

private:
    int _width;
    int _height;
    std::vector<Color> _pixels;
    int _applyCount = 0;
};

}  // namespace ql::engine
