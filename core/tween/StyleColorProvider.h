#pragma once

#include <cstdint>

#include "core/tween/ColorOptions.h"
#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of uI style colours.
//
// With ignore options, each write first reads the target's current value and
// keeps its ignored components, so they follow whatever else changes them.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class StyleColorProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(Evaluate(from.As<engine::StyleColor>(), to.As<engine::StyleColor>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t options) override {
        engine::StyleColor v = value.As<engine::StyleColor>();
        if (options != 0) {
            const engine::StyleColor current = GetValue(target);
            if (options & 1u)
                v.value.r = current.value.r;
            if (options & 2u)
                v.value.g = current.value.g;
            if (options & 4u)
                v.value.b = current.value.b;
            if (options & 8u)
                v.value.a = current.value.a;
        }
        SetValue(target, v);
    }

    virtual engine::StyleColor Evaluate(const engine::StyleColor& from, const engine::StyleColor& to,
                                        float normalizedTime) {
        const engine::Color& a = from.value;
        const engine::Color& b = to.value;
        const float t = normalizedTime;
        return engine::StyleColor(engine::Color((b.r - a.r) * t + a.r, (b.g - a.g) * t + a.g,
                                                (b.b - a.b) * t + a.b, (b.a - a.a) * t + a.a));
    }
    virtual engine::StyleColor GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::StyleColor& value) = 0;
};

}  // namespace ql::tweening
