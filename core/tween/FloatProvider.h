#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of 32-bit floats.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class FloatProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(Evaluate(from.As<float>(), to.As<float>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        float v = value.As<float>();
        SetValue(target, v);
    }

    virtual float Evaluate(float from, float to, float normalizedTime) {
        return (to - from) * normalizedTime + from;
    }
    virtual float GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, float value) = 0;
};

}  // namespace ql::tweening
