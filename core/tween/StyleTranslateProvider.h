#pragma once

#include <cstdint>

#include "core/tween/TweenProvider.h"

namespace ql::tweening {

// A typed provider of uI style translations.
// Concrete providers supply the typed GetValue and SetValue for a target;
// the interpolation extrapolates beyond [0, 1].
template <class TTarget>
class StyleTranslateProvider : public TweenProvider<TTarget> {
public:
    using TweenProvider<TTarget>::GetValue;
    using TweenProvider<TTarget>::SetValue;

    Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                      std::uint32_t /*options*/) override {
        return Variant(
            Evaluate(from.As<engine::StyleTranslate>(), to.As<engine::StyleTranslate>(), normalizedTime));
    }
    Variant GetValue(TTarget* target, std::uint32_t /*options*/) override {
        return Variant(GetValue(target));
    }
    void SetValue(TTarget* target, const Variant& value, std::uint32_t /*options*/) override {
        engine::StyleTranslate v = value.As<engine::StyleTranslate>();
        SetValue(target, v);
    }

    virtual engine::StyleTranslate Evaluate(const engine::StyleTranslate& from,
                                            const engine::StyleTranslate& to, float normalizedTime) {
        // The numbers are interpolated as they stand and written as pixels.
        const engine::Translate& a = from.value;
        const engine::Translate& b = to.value;
        const float t = normalizedTime;
        return engine::StyleTranslate(engine::Translate(
            engine::Length(a.x.value + (b.x.value - a.x.value) * t),
            engine::Length(a.y.value + (b.y.value - a.y.value) * t), a.z + (b.z - a.z) * t));
    }
    virtual engine::StyleTranslate GetValue(TTarget* target) = 0;
    virtual void SetValue(TTarget* target, const engine::StyleTranslate& value) = 0;
};

}  // namespace ql::tweening
