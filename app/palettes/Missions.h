#pragma once

#include "engine/math/Color.h"

namespace ql {

// The Missions palette: the colours of mission screens; none follows the appearance. A colour that follows
// the appearance is read afresh on every call (light-mode values until the appearance is loaded); the rest
// are constants. Main thread.
class Missions {
public:
    static constexpr engine::Color Chartreuse() { return {0.525f, 0.914f, 0.0275f, 1.0f}; }
    static constexpr engine::Color Lima() { return {0.349f, 0.796f, 0.0471f, 1.0f}; }
    static constexpr engine::Color Christi() { return {0.286f, 0.639f, 0.0392f, 1.0f}; }
    static constexpr engine::Color PersianIndigo() { return {0.208f, 0.0745f, 0.482f, 1.0f}; }
    static constexpr engine::Color DaisyBush() { return {0.302f, 0.153f, 0.612f, 1.0f}; }
    static constexpr engine::Color MediumPurple() { return {0.522f, 0.345f, 0.886f, 1.0f}; }
    static constexpr engine::Color BlueBell() { return {0.604f, 0.58f, 0.82f, 1.0f}; }
    static constexpr engine::Color PurpleHeart() { return {0.416f, 0.153f, 0.839f, 1.0f}; }
    static constexpr engine::Color ElectricVioletDark() { return {0.467f, 0.231f, 0.957f, 1.0f}; }
    static constexpr engine::Color ElectricViolet() { return {0.537f, 0.314f, 1.0f, 1.0f}; }
    static constexpr engine::Color Porcelain() { return {0.886f, 0.91f, 0.91f, 1.0f}; }
    static constexpr engine::Color Cararra() { return {0.914f, 0.906f, 0.89f, 1.0f}; }
    static constexpr engine::Color SilverChalice() { return {0.698f, 0.698f, 0.698f, 1.0f}; }
    static constexpr engine::Color GunPowder() { return {0.247f, 0.235f, 0.325f, 1.0f}; }
    static constexpr engine::Color SteelGray() { return {0.173f, 0.161f, 0.235f, 1.0f}; }
    static constexpr engine::Color Sunshade() { return {1.0f, 0.612f, 0.153f, 1.0f}; }
    static constexpr engine::Color Gorse() { return {1.0f, 0.89f, 0.282f, 1.0f}; }
    static constexpr engine::Color MacaroniAndCheese() { return {1.0f, 0.788f, 0.471f, 1.0f}; }
};

}  // namespace ql
