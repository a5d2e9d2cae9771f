#pragma once

namespace ql::engine {

enum class LengthUnit : int { Pixel = 0, Percent = 1 };

// A UI length: a number and its unit. Plain value, exact equality.
struct Length {
    float value = 0;
    LengthUnit unit = LengthUnit::Pixel;

    constexpr Length() = default;
    constexpr Length(float value_, LengthUnit unit_ = LengthUnit::Pixel) : value(value_), unit(unit_) {}
    static constexpr Length Percent(float value) { return {value, LengthUnit::Percent}; }

    friend constexpr bool operator==(const Length&, const Length&) = default;
};

}  // namespace ql::engine
