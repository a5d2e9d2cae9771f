#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of uI style floats; the result is always an explicit value.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class StyleFloatProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(Evaluate(from.As<engine::StyleFloat>(), to.As<engine::StyleFloat>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        engine::StyleFloat v = value.As<engine::StyleFloat>();
        SetValue(target, v);
    }

    virtual engine::StyleFloat Evaluate(const engine::StyleFloat& from, const engine::StyleFloat& to,
                                        float normalizedTime) {
        return engine::StyleFloat(from.value + (to.value - from.value) * normalizedTime);
    }
    virtual engine::StyleFloat GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::StyleFloat& value) = 0;
};

}  // namespace ql::tweening
