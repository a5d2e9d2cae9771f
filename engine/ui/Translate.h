#pragma once

#include "engine/ui/Length.h"

namespace ql::engine {

// A UI translation: lengths along x and y and a plain depth z.
struct Translate {
    Length x;
    Length y;
    float z = 0;

    constexpr Translate() = default;
    constexpr Translate(const Length& x_, const Length& y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

    friend constexpr bool operator==(const Translate&, const Translate&) = default;
};

}  // namespace ql::engine
