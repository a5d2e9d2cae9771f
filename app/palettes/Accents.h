#pragma once

#include "engine/math/Color.h"

namespace ql {

// The Accents palette: the accent colours; Primary and its alpha variants follow the appearance, Secondary
// does not. A colour that follows the appearance is read afresh on every call (light-mode values until the
// appearance is loaded); the rest are constants. Main thread.
class Accents {
public:
    // The appearance-dependent colours in each mode.
    struct Dark {
        static constexpr engine::Color Primary{0.318f, 1.0f, 0.647f, 1.0f};
        static constexpr engine::Color Primary50{0.318f, 1.0f, 0.647f, 0.5f};
        static constexpr engine::Color Primary25{0.318f, 1.0f, 0.647f, 0.25f};
        static constexpr engine::Color Primary15{0.318f, 1.0f, 0.647f, 0.15f};
    };
    struct Light {
        static constexpr engine::Color Primary{0.522f, 0.38f, 1.0f, 1.0f};
        static constexpr engine::Color Primary50{0.522f, 0.38f, 1.0f, 0.5f};
        static constexpr engine::Color Primary25{0.522f, 0.38f, 1.0f, 0.25f};
        static constexpr engine::Color Primary15{0.522f, 0.38f, 1.0f, 0.15f};
    };

    static engine::Color Primary();
    static engine::Color Primary50();
    static engine::Color Primary25();
    static engine::Color Primary15();
    static constexpr engine::Color Secondary() { return {0.522f, 0.38f, 1.0f, 1.0f}; }
    static constexpr engine::Color Secondary15() { return {0.522f, 0.38f, 1.0f, 0.15f}; }
    static constexpr engine::Color Secondary50() { return {0.522f, 0.38f, 1.0f, 0.5f}; }
    static constexpr engine::Color Secondary25() { return {0.522f, 0.38f, 1.0f, 0.25f}; }
    static constexpr engine::Color Secondary75() { return {0.522f, 0.38f, 1.0f, 0.75f}; }
};

// The mode tables under the names the rest of the client uses.
using DarkAccents = Accents::Dark;
using LightAccents = Accents::Light;

}  // namespace ql
