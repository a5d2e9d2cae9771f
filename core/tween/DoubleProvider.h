#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of 64-bit floats, interpolated in doubles.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class DoubleProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(Evalulate(from.As<double>(), to.As<double>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        double v = value.As<double>();
        SetValue(target, v);
    }

    virtual double Evalulate(double from, double to, float normalizedTime) {
        return (to - from) * static_cast<double>(normalizedTime) + from;
    }
    virtual double GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, double value) = 0;
};

}  // namespace ql::tweening
