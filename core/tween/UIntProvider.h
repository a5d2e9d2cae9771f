#pragma once

#include <cmath>
#include <cstdint>

#include "core/tween/TweenProvider.h"
#include "core/tween/UIntOptions.h"
#include "core/tween/detail/Truncate.h"

namespace ql::tweening {

// A typed provider of 32-bit unsigned integers; interpolated from the smaller end and truncated toward zero.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class UIntProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<std::uint32_t>(), to.As<std::uint32_t>(), normalizedTime,
                                 static_cast<UIntOptions>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        std::uint32_t v = value.As<std::uint32_t>();
        SetValue(target, v);
    }

    virtual std::uint32_t Evalulate(std::uint32_t from, std::uint32_t to, float normalizedTime,
                                    UIntOptions options) {
        // Measured from the smaller end, so the unsigned difference never wraps.
        float x = from < to
                      ? static_cast<float>(to - from) * normalizedTime + static_cast<float>(from)
                      : static_cast<float>(from - to) * (1.0f - normalizedTime) + static_cast<float>(to);
        if ((static_cast<std::uint32_t>(options) & static_cast<std::uint32_t>(UIntOptions::RoundUp)) != 0)
            x = std::ceil(x);
        return detail::Truncate<std::uint32_t>(x);
    }
    virtual std::uint32_t GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const std::uint32_t& value) = 0;
};

}  // namespace ql::tweening
