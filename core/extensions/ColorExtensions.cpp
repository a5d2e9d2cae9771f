/*
 * Packs, unpacks and blends colours and picks a text colour for a background. The packers of float
 * colours share Truncated, which cuts fractions off, while ToHex rounds, so the same channel can
 * differ by one between them. ToTextColor and ToTextState rest on IsTextLight, which uses ToLuma,
 * so a changed threshold moves them all together.
 */
#include "core/extensions/ColorExtensions.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace ql {

namespace {

// 0.5 gives 127.5 and so 127. Channels must lie in 0..1: the packers add the results, so a larger
// one would carry into the next byte.
uint32_t Truncated(float channel) {
    return static_cast<uint32_t>(static_cast<int32_t>(channel * 255.0f));
}

}  // namespace

engine::Color ColorExtensions::Alpha(const engine::Color& color, float a) {
    return {color.r, color.g, color.b, a};
}

engine::Color32 ColorExtensions::Alpha(const engine::Color32& color, uint8_t alpha) {
    return {color.r, color.g, color.b, alpha};
}

engine::Color ColorExtensions::MultiplyAlpha(const engine::Color& color, float a) {
    return {color.r, color.g, color.b, color.a * a};
}

// The top byte is alpha, so a plain 0xFF8000 comes out fully transparent.
engine::Color ColorExtensions::ToColor(int32_t rgbValue) {
    const auto v = static_cast<uint32_t>(rgbValue);
    return {static_cast<float>((v >> 16) & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
            static_cast<float>(v & 0xFF) / 255.0f, static_cast<float>((v >> 24) & 0xFF) / 255.0f};
}

int32_t ColorExtensions::ToInt(const engine::Color& color) {
    return static_cast<int32_t>((Truncated(color.a) << 24) + (Truncated(color.r) << 16) +
                                (Truncated(color.g) << 8) + Truncated(color.b));
}

uint32_t ColorExtensions::ToUInt(const engine::Color& color) {
    return Truncated(color.r) + Truncated(color.g) * 256u + Truncated(color.b) * 65536u +
           Truncated(color.a) * 16777216u;
}

uint32_t ColorExtensions::ToUInt(const engine::Color32& color) {
    return static_cast<uint32_t>(color.r) | (static_cast<uint32_t>(color.g) << 8) |
           (static_cast<uint32_t>(color.b) << 16) | (static_cast<uint32_t>(color.a) << 24);
}

engine::Color32 ColorExtensions::ToColor32(uint32_t color) {
    return {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16),
            static_cast<uint8_t>(color >> 24)};
}

float ColorExtensions::ToLuma(const engine::Color& color) {
    return 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
}

bool ColorExtensions::IsTextLight(const engine::Color& bgColor) {
    // Opaque white has luma 1 and gets dark text, yet white with alpha 0.4 gets light text,
    // because the alpha test alone is enough.
    return ToLuma(bgColor) < 0.6f || bgColor.a < 0.5f;
}

engine::Color ColorExtensions::ToTextColor(const engine::Color& bgColor) {
    return IsTextLight(bgColor) ? engine::Color(1, 1, 1, 1) : engine::Color(0, 0, 0, 1);
}

engine::Color ColorExtensions::ToTextColor(const engine::Color& bgColor, const engine::Color& light,
                                           const engine::Color& dark) {
    return IsTextLight(bgColor) ? light : dark;
}

std::string ColorExtensions::ToTextState(const engine::Color& bgColor) {
    return IsTextLight(bgColor) ? "text-light" : "text-dark";
}

std::string ColorExtensions::ToHex(const engine::Color& color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto channel = [](float c) {
        // nearbyint follows the default rounding mode: halves to even.
        const double v = std::nearbyint(static_cast<double>(c) * 255.0);
        // Clamped before the cast, so a channel of 1.2 (306) ends as 255, written FF.
        return static_cast<int>(std::clamp(v, 0.0, 255.0));
    };
    std::string text = "#";
    for (float c : {color.r, color.g, color.b}) {
        const int v = channel(c);
        text += kDigits[v >> 4];
        text += kDigits[v & 0x0F];
    }
    return text;
}

engine::Color ColorExtensions::ComposeWith(const engine::Color& bg, const engine::Color& fg) {
    const float a = fg.a + bg.a * (1 - fg.a);
    // With a total alpha of zero, mix would divide by zero.
    if (a == 0)
        return {0, 0, 0, 0};
    // Weights each colour by its share of the total alpha: foreground 1 over background 0, both
    // with alpha 0.5, gives a = 0.75 and a channel of 0.5 / 0.75, about 0.67.
    auto mix = [&](float f, float b) { return (f * fg.a + b * bg.a * (1 - fg.a)) / a; };
    return {mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b), a};
}

}  // namespace ql
