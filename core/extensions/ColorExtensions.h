#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"

namespace ql {

// Colour conversions, packing and text-colour choice. Pure functions,
// thread-safe. A float colour's channels are 0..1; as a 32-bit word a byte
// colour has red lowest and alpha highest, while the ARGB integer of ToColor
// and ToInt has alpha highest and blue lowest.
class ColorExtensions {
public:
    static engine::Color Alpha(const engine::Color& color, float a);
    static engine::Color32 Alpha(const engine::Color32& color, uint8_t alpha);
    static engine::Color MultiplyAlpha(const engine::Color& color, float a);

    static engine::Color ToColor(int32_t rgbValue);
    static int32_t ToInt(const engine::Color& color);
    static uint32_t ToUInt(const engine::Color& color);
    static uint32_t ToUInt(const engine::Color32& color);
    static engine::Color32 ToColor32(uint32_t color);

    // 0.2126 r + 0.7152 g + 0.0722 b.
    static float ToLuma(const engine::Color& color);
    // Light text on this background: luma below 0.6 or alpha below 0.5.
    static bool IsTextLight(const engine::Color& bgColor);
    static engine::Color ToTextColor(const engine::Color& bgColor);
    static engine::Color ToTextColor(const engine::Color& bgColor, const engine::Color& light,
                                     const engine::Color& dark);
    // The style class "text-light" or "text-dark".
    static std::string ToTextState(const engine::Color& bgColor);
    // "#RRGGBB", each channel times 255 rounded half to even and clamped.
    static std::string ToHex(const engine::Color& color);
    // fg laid over bg (source-over).
    static engine::Color ComposeWith(const engine::Color& bg, const engine::Color& fg);
};

}  // namespace ql
