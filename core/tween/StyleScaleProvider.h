#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of uI style scales, per component.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class StyleScaleProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(Evaluate(from.As<engine::StyleScale>(), to.As<engine::StyleScale>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        engine::StyleScale v = value.As<engine::StyleScale>();
        SetValue(target, v);
    }

    virtual engine::StyleScale Evaluate(const engine::StyleScale& from, const engine::StyleScale& to,
                                        float normalizedTime) {
        return engine::StyleScale(
            engine::Scale((to.value.value - from.value.value) * normalizedTime + from.value.value));
    }
    virtual engine::StyleScale GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::StyleScale& value) = 0;
};

}  // namespace ql::tweening
