#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"
#include "core/tween/Vector2Options.h"

namespace ql::tweening {

// A typed provider of two-float vectors.
//
// With ignore options, each write first reads the target's current value and
// keeps its ignored components, so they follow whatever else changes them.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class Vector2Provider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<engine::Vector2>(), to.As<engine::Vector2>(), normalizedTime,
                                 static_cast<Vector2Options>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t options) override {
        engine::Vector2 v = value.As<engine::Vector2>();
        if (options != 0) {
            const engine::Vector2 current = GetValue(target);
            if (options & 1u)
                v.x = current.x;
            if (options & 2u)
                v.y = current.y;
        }
        SetValue(target, v);
    }

    virtual engine::Vector2 Evalulate(const engine::Vector2& from, const engine::Vector2& to,
                                      float normalizedTime, Vector2Options) {
        return (to - from) * normalizedTime + from;
    }
    virtual engine::Vector2 GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::Vector2& value) = 0;
};

}  // namespace ql::tweening
