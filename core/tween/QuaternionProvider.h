#pragma once

#include <cstdint>

#include "core/tween/QuaternionOptions.h"
#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of rotations, by spherical interpolation (t not clamped).
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class QuaternionProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t options) override {
        return Variant(Evalulate(from.As<engine::Quaternion>(), to.As<engine::Quaternion>(), normalizedTime,
                                 static_cast<QuaternionOptions>(options)));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        engine::Quaternion v = value.As<engine::Quaternion>();
        SetValue(target, v);
    }

    virtual engine::Quaternion Evalulate(const engine::Quaternion& from, const engine::Quaternion& to,
                                         float normalizedTime, QuaternionOptions) {
        return engine::Quaternion::SlerpUnclamped(from, to, normalizedTime);
    }
    virtual engine::Quaternion GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::Quaternion& value) = 0;
};

}  // namespace ql::tweening
