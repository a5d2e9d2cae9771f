#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of uI style lengths: the numbers are interpolated and the unit is that of the end value
// (units are not converted). Concrete providers supply the typed GetValue and SetValue for a target; the
// interpolation extrapolates beyond [0, 1].
template <class TTarget>
class StyleLengthProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(
            Evaluate(from.As<engine::StyleLength>(), to.As<engine::StyleLength>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        engine::StyleLength v = value.As<engine::StyleLength>();
        SetValue(target, v);
    }

    virtual engine::StyleLength Evaluate(const engine::StyleLength& from, const engine::StyleLength& to,
                                         float normalizedTime) {
        return engine::StyleLength(engine::Length(
            (to.value.value - from.value.value) * normalizedTime + from.value.value, to.value.unit));
    }
    virtual engine::StyleLength GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::StyleLength& value) = 0;
};

}  // namespace ql::tweening
