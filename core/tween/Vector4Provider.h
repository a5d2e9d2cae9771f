#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"
#include "core/tween/Vector4Options.h"

namespace ql::tweening {

// A typed provider of four-float vectors.
//
// With ignore options, each write first reads the target's current value and
// keeps its ignored components, so they follow whatever else changes them.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class Vector4Provider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<engine::Vector4>(), to.As<engine::Vector4>(), normalizedTime,
                                 static_cast<Vector4Options>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t options) override {
        engine::Vector4 v = value.As<engine::Vector4>();
        if (options != 0) {
            const engine::Vector4 current = GetValue(target);
            if (options & 1u)
                v.x = current.x;
            if (options & 2u)
                v.y = current.y;
            if (options & 4u)
                v.z = current.z;
            if (options & 8u)
                v.w = current.w;
        }
        SetValue(target, v);
    }

    virtual engine::Vector4 Evalulate(const engine::Vector4& from, const engine::Vector4& to,
                                      float normalizedTime, Vector4Options) {
        return (to - from) * normalizedTime + from;
    }
    virtual engine::Vector4 GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::Vector4& value) = 0;
};

}  // namespace ql::tweening
