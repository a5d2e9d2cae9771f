#pragma once

namespace ql::engine {

enum class RenderTextureFormat : int { ARGB32 = 0, ARGBHalf = 2, ARGBFloat = 11, Default = 7 };
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1 };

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
