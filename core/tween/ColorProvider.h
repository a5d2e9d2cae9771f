#pragma once

#include <cstdint>

#include "core/tween/ColorOptions.h"
#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of colours, alpha included.
//
// With ignore options, each write first reads the target's current value and
// keeps its ignored components, so they follow whatever else changes them.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class ColorProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<engine::Color>(), to.As<engine::Color>(), normalizedTime,
                                 static_cast<ColorOptions>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t options) override {
        engine::Color v = value.As<engine::Color>();
        if (options != 0) {
            const engine::Color current = GetValue(target);
            if (options & 1u)
                v.r = current.r;
            if (options & 2u)
                v.g = current.g;
            if (options & 4u)
                v.b = current.b;
            if (options & 8u)
                v.a = current.a;
        }
        SetValue(target, v);
    }

    virtual engine::Color Evalulate(const engine::Color& from, const engine::Color& to, float normalizedTime,
                                    ColorOptions) {
        return {(to.r - from.r) * normalizedTime + from.r, (to.g - from.g) * normalizedTime + from.g,
                (to.b - from.b) * normalizedTime + from.b, (to.a - from.a) * normalizedTime + from.a};
    }
    virtual engine::Color GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::Color& value) = 0;
};

}  // namespace ql::tweening
