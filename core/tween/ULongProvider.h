/*
 * Carries 64-bit unsigned values between type-erased Variants and a concrete provider's typed
 * accessors. The Variant overloads unpack or wrap a uint64_t and forward to the typed overload of
 * the same name. Options shape the interpolation only; reads and writes ignore them.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "core/tween/TweenProvider.h"
#include "core/tween/ULongOptions.h"
#include "core/tween/detail/Truncate.h"

namespace ql::tweening {

// A typed provider of 64-bit unsigned integers, as UIntProvider in doubles.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class ULongProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<std::uint64_t>(), to.As<std::uint64_t>(), normalizedTime,
                                 static_cast<ULongOptions>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        std::uint64_t v = value.As<std::uint64_t>();
        SetValue(target, v);
    }

    virtual std::uint64_t Evalulate(std::uint64_t from, std::uint64_t to, float normalizedTime,
                                    ULongOptions options) {
        // The smaller end is the base, because to - from would wrap when from is larger. From 10
        // to 4 at time 0.25 gives 6 * 0.75 + 4 = 8.5, which ends as 8, or as 9 with RoundUp.
        // Doubles hold integers exactly up to 2^53, so larger ends may come back rounded even at
        // time 0 or 1.
        double x = from < to ? static_cast<double>(to - from) * static_cast<double>(normalizedTime) +
                                   static_cast<double>(from)
                             : static_cast<double>(from - to) * static_cast<double>(1.0f - normalizedTime) +
                                   static_cast<double>(to);
        if ((static_cast<std::uint32_t>(options) & static_cast<std::uint32_t>(ULongOptions::RoundUp)) != 0)
            x = std::ceil(x);
        // Overshoot saturates here: from 10 to 4 at time 2 gives -2, which returns 0.
        return detail::Truncate<std::uint64_t>(x);
    }
    virtual std::uint64_t GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const std::uint64_t& value) = 0;
};

}  // namespace ql::tweening
