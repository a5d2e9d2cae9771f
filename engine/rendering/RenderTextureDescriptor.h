#pragma once

namespace ql::engine {

// Colour formats of render textures, with the engine's numbering. Default is
// 8 bits per channel with alpha, as on the devices the client runs on.
enum class RenderTextureFormat : int {
    ARGB32 = 0,
    ARGBHalf = 2,
    Default = 7,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    BGRA32 = 20,
    RG16 = 25,
};
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1 };

// How the CPU keeps the texels of a format: `channels` values per texel (red
// first, then green, blue and alpha, whatever order the format's name gives
// the device), one byte each for 8-bit formats and one float each for float
// and half formats. A texel of fewer than four channels reads as 0 in the
// colour channels it lacks and 1 in alpha.
struct TexelLayout {
    int channels = 0;
    bool floating = false;

    constexpr int BytesPerTexel() const noexcept { return channels * (floating ? 4 : 1); }
};

// The layout of a format; no channels for a value that names no format.
constexpr TexelLayout LayoutOf(RenderTextureFormat format) noexcept {
    switch (format) {
        case RenderTextureFormat::ARGB32:
        case RenderTextureFormat::BGRA32:
        case RenderTextureFormat::Default:
            return {4, false};
        case RenderTextureFormat::RG16:
            return {2, false};
        case RenderTextureFormat::R8:
            return {1, false};
        case RenderTextureFormat::ARGBHalf:
        case RenderTextureFormat::ARGBFloat:
            return {4, true};
        case RenderTextureFormat::RGHalf:
        case RenderTextureFormat::RGFloat:
            return {2, true};
        case RenderTextureFormat::RHalf:
        case RenderTextureFormat::RFloat:
            return {1, true};
    }
    return {};
}

// What a render texture is: size, samples, depth and colour format.
struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    int msaaSamples = 1;
    int depthBufferBits = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;

    friend bool operator==(const RenderTextureDescriptor&, const RenderTextureDescriptor&) = default;
};

}  // namespace ql::engine
