/*
 * Keeps a UI angle in the unit it was given and converts to degrees only on request.
 */
#pragma once

namespace ql::engine {

enum class AngleUnit : int { Degree = 0, Gradian = 1, Radian = 2, Turn = 3 };

// A UI angle: a number and its unit. Plain value, exact equality.
struct Angle {
    float value = 0;
    AngleUnit unit = AngleUnit::Degree;

    constexpr Angle() = default;
    constexpr Angle(float value_, AngleUnit unit_ = AngleUnit::Degree) : value(value_), unit(unit_) {}

    constexpr float ToDegrees() const {
        switch (unit) {
            case AngleUnit::Gradian:
                // A turn has 400 gradians, so 100 of them give 90 degrees.
                return value * 0.9f;
            case AngleUnit::Radian:
                return value * 57.29578f;
            case AngleUnit::Turn:
                return value * 360.0f;
            case AngleUnit::Degree:
                break;
        }
        return value;
    }

    // Compares value and unit as stored, so 1 Turn differs from 360 Degree.
    friend constexpr bool operator==(const Angle&, const Angle&) = default;
};

}  // namespace ql::engine
