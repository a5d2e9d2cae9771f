#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/rendering/RenderTextureDescriptor.h"

namespace ql::engine {

// A render target with its pixels on the CPU, so that passes really draw and
// tests can look at the result. Texels are kept as the format's layout says
// (LayoutOf), rows from the bottom, texel (x, y) at y * width + x: a
// phone-sized 8-bit target takes a quarter of the memory of a float one.
// Colours cross into 8-bit storage clamped to 0..1 and rounded to the
// nearest of the 256 steps; float storage keeps them as they are, out of
// range too. Sampling is bilinear or point by the filter mode, with clamped
// addressing. Sizes must be 1 to 16384 a side and the format one of
// RenderTextureFormat's. Main thread, as rendering is.
class RenderTexture {
public:
    RenderTexture(const RenderTextureDescriptor& descriptor, std::string name);
    static std::shared_ptr<RenderTexture> Create(const RenderTextureDescriptor& descriptor,
                                                 std::string name = {});

    const std::string& name() const noexcept { return _name; }
    const RenderTextureDescriptor& descriptor() const noexcept { return _descriptor; }
    int width() const noexcept { return _descriptor.width; }
    int height() const noexcept { return _descriptor.height; }
    TexelLayout layout() const noexcept { return _layout; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    int anisoLevel = 1;
    float mipMapBias = 0;

    // Coordinates outside the texture read the nearest edge texel.
    Color GetPixel(int x, int y) const;
    // Writes outside the texture are ignored.
    void SetPixel(int x, int y, const Color& color);
    void Fill(const Color& color);
    // The colour at texture coordinates (u, v), 0..1 across the texture.
    Color Sample(float u, float v) const;

    // The texels as stored, layout().channels values each: bytes for an
    // 8-bit format, floats for a float one; the other is empty, and both
    // are once the texture is released.
    std::span<std::uint8_t> Bytes() noexcept { return _bytes; }
    std::span<const std::uint8_t> Bytes() const noexcept { return _bytes; }
    std::span<float> Floats() noexcept { return _floats; }
    std::span<const float> Floats() const noexcept { return _floats; }
    // Memory the texels take.
    std::size_t StorageBytes() const noexcept { return _bytes.size() + _floats.size() * sizeof(float); }

    // Frees the pixels; a released texture samples clear black.
    void Release();
    bool IsCreated() const noexcept { return !_bytes.empty() || !_floats.empty(); }

private:
    RenderTextureDescriptor _descriptor;
    TexelLayout _layout;
    std::string _name;
    std::vector<std::uint8_t> _bytes;
    std::vector<float> _floats;
};

// Draws into every pixel of `destination` the mean of samples of `source`
// taken around the point of the source under the pixel's centre, one for
// each pair of an offset across from `xOffsets` and an offset up from
// `yOffsets`, in source texels. Samples are bilinear (nearest-texel for a
// point-filtered source) with clamped addressing; the mean is stored as
// SetPixel would store it. With the single offset 0 both ways it is a
// resampling copy; with {-d, d} both ways, a Kawase blur step. A released
// source draws clear black; a released destination draws nothing. Drawing a
// texture into itself is refused (ArgumentException), and each list holds 1
// to 8 offsets (ArgumentOutOfRangeException otherwise).
void DrawSampleGrid(const RenderTexture& source, RenderTexture& destination, std::span<const float> xOffsets,
                    std::span<const float> yOffsets);

}  // namespace ql::engine
