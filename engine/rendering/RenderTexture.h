#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/rendering/RenderTextureDescriptor.h"

namespace ql::engine {

// A render target with its pixels on the CPU (float colours, rows from the
// bottom, pixel (x, y) at y * width + x), so that passes really draw and
// tests can look at the result. Sampling is bilinear or point by the filter
// mode, with clamped addressing. Sizes must be 1 to 16384 a side. Main
// thread, as rendering is.
class RenderTexture {
public:
    RenderTexture(const RenderTextureDescriptor& descriptor, std::string name);
    static std::shared_ptr<RenderTexture> Create(const RenderTextureDescriptor& descriptor,
                                                 std::string name = {});

    const std::string& name() const noexcept { return _name; }
    const RenderTextureDescriptor& descriptor() const noexcept { return _descriptor; }
    int width() const noexcept { return _descriptor.width; }
    int height() const noexcept { return _descriptor.height; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    int anisoLevel = 1;
    float mipMapBias = 0;

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    std::vector<Color>& Pixels() noexcept { return _pixels; }
    const std::vector<Color>& Pixels() const noexcept { return _pixels; }
    void Fill(const Color& color);
    // The colour at texture coordinates (u, v), 0..1 across the texture.
    Color Sample(float u, float v) const;

    // Frees the pixels; a released texture samples clear black.
    void Release();
    bool IsCreated() const noexcept { return !_pixels.empty(); }

private:
    RenderTextureDescriptor _descriptor;
    std::string _name;
    std::vector<Color> _pixels;
};

}  // namespace ql::engine
