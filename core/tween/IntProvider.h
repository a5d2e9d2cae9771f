#pragma once

#include <cmath>
#include <cstdint>

#include "core/tween/IntOptions.h"
#include "core/tween/TweenProvider.h"
#include "core/tween/detail/Truncate.h"

namespace ql::tweening {

// A typed provider of 32-bit signed integers, interpolated in floats and truncated toward zero.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class IntProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<std::int32_t>(), to.As<std::int32_t>(), normalizedTime,
                                 static_cast<IntOptions>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        std::int32_t v = value.As<std::int32_t>();
        SetValue(target, v);
    }

    virtual std::int32_t Evalulate(std::int32_t from, std::int32_t to, float normalizedTime,
                                   IntOptions options) {
        // The difference wraps like the 32-bit integers it is taken in.
        const auto diff =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
        float x = static_cast<float>(diff) * normalizedTime + static_cast<float>(from);
        if ((static_cast<std::uint32_t>(options) & static_cast<std::uint32_t>(IntOptions::RoundUp)) != 0)
            x = std::ceil(x);
        return detail::Truncate<std::int32_t>(x);
    }
    virtual std::int32_t GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const std::int32_t& value) = 0;
};

}  // namespace ql::tweening
