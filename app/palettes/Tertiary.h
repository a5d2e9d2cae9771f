#pragma once

#include "engine/math/Color.h"

namespace ql {

// The Tertiary palette: fruit-named decoration colours; only Blueberry25 follows the appearance. A colour
// that follows the appearance is read afresh on every call (light-mode values until the appearance is
// loaded); the rest are constants. Main thread.
class Tertiary {
public:
    // The appearance-dependent colours in each mode.
    struct Dark {
        static constexpr engine::Color Blueberry25{0.0392f, 0.604f, 0.922f, 0.25f};
    };
    struct Light {
        static constexpr engine::Color Blueberry25{0.761f, 0.914f, 0.996f, 1.0f};
    };

    static constexpr engine::Color Dragonfruit() { return {1.0f, 0.357f, 0.584f, 1.0f}; }
    static constexpr engine::Color Dragonfruit25() { return {1.0f, 0.357f, 0.584f, 0.25f}; }
    static constexpr engine::Color Blueberry() { return {0.0392f, 0.604f, 0.922f, 1.0f}; }
    static constexpr engine::Color Banana() { return {1.0f, 0.976f, 0.373f, 1.0f}; }
    static constexpr engine::Color Tangerine() { return {1.0f, 0.6f, 0.0f, 1.0f}; }
    static constexpr engine::Color Tangerine25() { return {1.0f, 0.6f, 0.0f, 0.25f}; }
    static constexpr engine::Color Strawberry() { return {0.949f, 0.416f, 0.404f, 1.0f}; }
    static constexpr engine::Color Strawberry25() { return {0.949f, 0.416f, 0.404f, 0.25f}; }
    static constexpr engine::Color Strawberry15() { return {0.949f, 0.416f, 0.404f, 0.15f}; }
    static constexpr engine::Color Banana25() { return {0.949f, 0.918f, 0.0941f, 0.25f}; }
    static engine::Color Blueberry25();
};

// The mode tables under the names the rest of the client uses.
using DarkTertiary = Tertiary::Dark;
using LightTertiary = Tertiary::Light;

}  // namespace ql
