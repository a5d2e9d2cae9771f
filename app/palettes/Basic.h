#pragma once

#include "engine/math/Color.h"

namespace ql {

// The Basic palette: signal colours and plain named colours; only White follows the appearance (black in
// light mode). A colour that follows the appearance is read afresh on every call (light-mode values until
// the appearance is loaded); the rest are constants. Main thread.
class Basic {
public:
    // The appearance-dependent colours in each mode.
    struct Dark {
        static constexpr engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};
    };
    struct Light {
        static constexpr engine::Color White{0.0f, 0.0f, 0.0f, 1.0f};
    };

    static constexpr engine::Color Alert() { return {1.0f, 0.357f, 0.584f, 1.0f}; }
    static constexpr engine::Color Alert15() { return {1.0f, 0.357f, 0.584f, 0.15f}; }
    static constexpr engine::Color Online() { return {0.392f, 0.949f, 0.663f, 1.0f}; }
    static constexpr engine::Color Destructive() { return {0.984f, 0.0902f, 0.412f, 1.0f}; }
    static constexpr engine::Color Destructive25() { return {0.984f, 0.0902f, 0.412f, 0.15f}; }
    static constexpr engine::Color Red() { return {0.745f, 0.157f, 0.153f, 1.0f}; }
    static constexpr engine::Color Orange() { return {0.914f, 0.663f, 0.267f, 1.0f}; }
    static constexpr engine::Color Yellow() { return {0.961f, 0.906f, 0.322f, 1.0f}; }
    static constexpr engine::Color Green() { return {0.573f, 0.816f, 0.282f, 1.0f}; }
    static constexpr engine::Color Blue() { return {0.357f, 0.557f, 0.859f, 1.0f}; }
    static constexpr engine::Color Purple() { return {0.553f, 0.31f, 0.824f, 1.0f}; }
    static constexpr engine::Color Pink() { return {0.929f, 0.459f, 0.667f, 1.0f}; }
    static constexpr engine::Color Brown() { return {0.514f, 0.349f, 0.196f, 1.0f}; }
    static constexpr engine::Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static engine::Color White();
    static constexpr engine::Color Grey() { return {0.835f, 0.835f, 0.835f, 1.0f}; }
};

// The mode tables under the names the rest of the client uses.
using DarkBasic = Basic::Dark;
using LightBasic = Basic::Light;

}  // namespace ql
