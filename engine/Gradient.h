#pragma once

#include <utility>
#include <vector>

#include "engine/math/Color.h"

namespace ql::engine {

struct GradientColorKey {
    Color color;
    float time = 0;
    friend bool operator==(const GradientColorKey&, const GradientColorKey&) = default;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
    friend bool operator==(const GradientAlphaKey&, const GradientAlphaKey&) = default;
};

// A colour gradient as its two key lists; a new gradient holds white at
// time 0 and alpha 1 at time 0. SetKeys replaces both lists together. A
// value type.
class Gradient {
public:
    const std::vector<GradientColorKey>& colorKeys() const noexcept { return _colorKeys; }
    const std::vector<GradientAlphaKey>& alphaKeys() const noexcept { return _alphaKeys; }
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
        _colorKeys = std::move(colorKeys);
        _alphaKeys = std::move(alphaKeys);
    }

private:
    std::vector<GradientColorKey> _colorKeys{{Color::White(), 0}};
    std::vector<GradientAlphaKey> _alphaKeys{{1, 0}};
};

}  // namespace ql::engine
