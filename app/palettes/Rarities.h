#pragma once

#include "engine/math/Color.h"

namespace ql {

// The Rarities palette: the colours of the item rarities; CommonDark, UncommonDark, Rare, RareDark and
// LightText follow the appearance. A colour that follows the appearance is read afresh on every call
// (light-mode values until the appearance is loaded); the rest are constants. Main thread.
class Rarities {
public:
    // The appearance-dependent colours in each mode.
    struct Dark {
        static constexpr engine::Color CommonDark{0.227f, 0.22f, 0.271f, 1.0f};
        static constexpr engine::Color UncommonDark{0.0549f, 0.392f, 0.306f, 1.0f};
        static constexpr engine::Color Rare{0.0f, 0.545f, 0.91f, 1.0f};
        static constexpr engine::Color RareDark{0.0549f, 0.318f, 0.537f, 1.0f};
        static constexpr engine::Color LightText{0.8f, 0.792f, 0.863f, 1.0f};
    };
    struct Light {
        static constexpr engine::Color CommonDark{0.855f, 0.855f, 0.855f, 1.0f};
        static constexpr engine::Color UncommonDark{0.863f, 0.957f, 0.855f, 1.0f};
        static constexpr engine::Color Rare{0.318f, 0.608f, 0.847f, 1.0f};
        static constexpr engine::Color RareDark{0.804f, 0.902f, 1.0f, 1.0f};
        static constexpr engine::Color LightText{0.106f, 0.0941f, 0.165f, 0.5f};
    };

    static constexpr engine::Color Common() { return {0.38f, 0.373f, 0.443f, 1.0f}; }
    static engine::Color CommonDark();
    static constexpr engine::Color Uncommon() { return {0.0f, 0.69f, 0.447f, 1.0f}; }
    static engine::Color UncommonDark();
    static engine::Color Rare();
    static engine::Color RareDark();
    static constexpr engine::Color Epic() { return {0.576f, 0.455f, 0.992f, 1.0f}; }
    static constexpr engine::Color EpicDark() { return {0.341f, 0.275f, 0.58f, 1.0f}; }
    static constexpr engine::Color Legendary() { return {0.988f, 0.745f, 0.137f, 1.0f}; }
    static constexpr engine::Color LegendaryDark() { return {0.545f, 0.42f, 0.149f, 1.0f}; }
    static engine::Color LightText();
    static constexpr engine::Color DarkText() { return {0.106f, 0.0941f, 0.165f, 1.0f}; }
    static constexpr engine::Color Mythical() { return {0.694f, 0.882f, 1.0f, 1.0f}; }
    static constexpr engine::Color MythicalText() { return {0.329f, 0.286f, 0.498f, 1.0f}; }
    static constexpr engine::Color MythicalProgress() { return {0.0f, 0.839f, 0.894f, 1.0f}; }
};

// The mode tables under the names the rest of the client uses.
using DarkRarities = Rarities::Dark;
using LightRarities = Rarities::Light;

}  // namespace ql
