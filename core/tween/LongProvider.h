/*
 * Adapts the Variant-based tween interface to 64-bit integers: each Variant overload unwraps its
 * arguments, calls the typed overload of the same name and wraps any result. Options affect only
 * the interpolation; reads and writes ignore them. The class adds no fields of its own.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "core/tween/LongOptions.h"
#include "core/tween/TweenProvider.h"
#include "core/tween/detail/Truncate.h"

namespace ql::tweening {

// A typed provider of 64-bit signed integers, interpolated in doubles and truncated toward zero.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class LongProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<std::int64_t>(), to.As<std::int64_t>(), normalizedTime,
                                 static_cast<LongOptions>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        std::int64_t v = value.As<std::int64_t>();
        SetValue(target, v);
    }

    virtual std::int64_t Evalulate(std::int64_t from, std::int64_t to, float normalizedTime,
                                   LongOptions options) {
        // Subtracting as unsigned makes an overflowing difference wrap, where signed overflow
        // would be undefined behaviour.
        const auto diff =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
        // A double holds integers exactly only up to 2^53 in magnitude, so larger endpoints may
        // lose low digits even at time 0 or 1.
        double x =
            static_cast<double>(diff) * static_cast<double>(normalizedTime) + static_cast<double>(from);
        // From 10 to 20 at 0.25, x is 12.5: RoundUp gives 13, plain truncation 12. For -12.5 both
        // give -12.
        if ((static_cast<std::uint32_t>(options) & static_cast<std::uint32_t>(LongOptions::RoundUp)) != 0)
            x = std::ceil(x);
        return detail::Truncate<std::int64_t>(x);
    }
    virtual std::int64_t GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const std::int64_t& value) = 0;
};

}  // namespace ql::tweening
