#pragma once

#include "engine/math/Color.h"

namespace ql {

// In a namespace of its own: the profile-background item of the item model
// is a ql::ProfileBackground too, and one program links both.
namespace palettes {

// The ProfileBackground palette: the colours offered for profile backgrounds; only Default follows the
// appearance. A colour that follows the appearance is read afresh on every call (light-mode values until
// the appearance is loaded); the rest are constants. Main thread.
class ProfileBackground {
public:
    // The appearance-dependent colours in each mode.
    struct Dark {
        static constexpr engine::Color Default{0.196f, 0.196f, 0.212f, 1.0f};
    };
    struct Light {
        static constexpr engine::Color Default{0.973f, 0.973f, 0.98f, 1.0f};
    };

    static engine::Color Default();
    static constexpr engine::Color White() { return {0.914f, 0.902f, 0.941f, 1.0f}; }
    static constexpr engine::Color Gray() { return {0.682f, 0.671f, 0.722f, 1.0f}; }
    static constexpr engine::Color DarkGray() { return {0.467f, 0.459f, 0.502f, 1.0f}; }
    static constexpr engine::Color Black() { return {0.0471f, 0.0471f, 0.051f, 1.0f}; }
    static constexpr engine::Color Red() { return {0.925f, 0.231f, 0.282f, 1.0f}; }
    static constexpr engine::Color PastelRed() { return {1.0f, 0.647f, 0.647f, 1.0f}; }
    static constexpr engine::Color DarkRed() { return {0.475f, 0.157f, 0.208f, 1.0f}; }
    static constexpr engine::Color Orange() { return {0.922f, 0.427f, 0.259f, 1.0f}; }
    static constexpr engine::Color PastelOrange() { return {1.0f, 0.702f, 0.525f, 1.0f}; }
    static constexpr engine::Color Brown() { return {0.388f, 0.196f, 0.18f, 1.0f}; }
    static constexpr engine::Color Yellow() { return {0.953f, 0.875f, 0.267f, 1.0f}; }
    static constexpr engine::Color PastelYellow() { return {1.0f, 0.875f, 0.498f, 1.0f}; }
    static constexpr engine::Color WarmYellow() { return {0.949f, 0.682f, 0.224f, 1.0f}; }
    static constexpr engine::Color Chartreuse() { return {0.737f, 0.894f, 0.271f, 1.0f}; }
    static constexpr engine::Color PastelChartreuse() { return {0.863f, 1.0f, 0.58f, 1.0f}; }
    static constexpr engine::Color DarkChartreuse() { return {0.325f, 0.42f, 0.0627f, 1.0f}; }
    static constexpr engine::Color Green() { return {0.322f, 0.831f, 0.353f, 1.0f}; }
    static constexpr engine::Color PastelGreen() { return {0.675f, 1.0f, 0.694f, 1.0f}; }
    static constexpr engine::Color DarkGreen() { return {0.051f, 0.396f, 0.173f, 1.0f}; }
    static constexpr engine::Color Teal() { return {0.18f, 0.871f, 0.675f, 1.0f}; }
    static constexpr engine::Color PastelTeal() { return {0.588f, 0.937f, 0.835f, 1.0f}; }
    static constexpr engine::Color DarkTeal() { return {0.0f, 0.49f, 0.416f, 1.0f}; }
    static constexpr engine::Color Blue() { return {0.169f, 0.639f, 0.918f, 1.0f}; }
    static constexpr engine::Color PastelBlue() { return {0.533f, 0.824f, 0.988f, 1.0f}; }
    static constexpr engine::Color DarkBlue() { return {0.0549f, 0.294f, 0.553f, 1.0f}; }
    static constexpr engine::Color Indigo() { return {0.29f, 0.294f, 0.933f, 1.0f}; }
    static constexpr engine::Color PastelIndigo() { return {0.612f, 0.616f, 0.941f, 1.0f}; }
    static constexpr engine::Color DarkIndigo() { return {0.255f, 0.161f, 0.635f, 1.0f}; }
    static constexpr engine::Color Purple() { return {0.545f, 0.263f, 0.898f, 1.0f}; }
    static constexpr engine::Color PastelPurple() { return {0.757f, 0.49f, 0.969f, 1.0f}; }
    static constexpr engine::Color DarkPurple() { return {0.357f, 0.165f, 0.537f, 1.0f}; }
    static constexpr engine::Color Pink() { return {0.965f, 0.522f, 0.851f, 1.0f}; }
    static constexpr engine::Color PastelPink() { return {0.992f, 0.686f, 1.0f, 1.0f}; }
};

}  // namespace palettes

// The mode tables under the names the rest of the client uses.
using DarkProfileBackground = palettes::ProfileBackground::Dark;
using LightProfileBackground = palettes::ProfileBackground::Light;

}  // namespace ql
