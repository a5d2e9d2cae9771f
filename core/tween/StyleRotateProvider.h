#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of uI style rotations.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class StyleRotateProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(
            Evaluate(from.As<engine::StyleRotate>(), to.As<engine::StyleRotate>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        engine::StyleRotate v = value.As<engine::StyleRotate>();
        SetValue(target, v);
    }

    virtual engine::StyleRotate Evaluate(const engine::StyleRotate& from, const engine::StyleRotate& to,
                                         float normalizedTime) {
        // Only the angles' numbers take part: the result is in degrees about the
        // default axis, whatever the units and axes of the two ends.
        const float a = from.value.angle.value;
        const float b = to.value.angle.value;
        return engine::StyleRotate(
            engine::Rotate(engine::Angle(a + (b - a) * normalizedTime, engine::AngleUnit::Degree)));
    }
    virtual engine::StyleRotate GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::StyleRotate& value) = 0;
};

}  // namespace ql::tweening
