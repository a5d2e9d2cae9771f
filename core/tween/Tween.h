#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Delegate.h"
#include "core/tween/ColorOptions.h"
#include "core/tween/ColorProvider.h"
#include "core/tween/DoubleProvider.h"
#include "core/tween/EaseDelegate.h"
#include "core/tween/FloatProvider.h"
#include "core/tween/IntProvider.h"
#include "core/tween/LongProvider.h"
#include "core/tween/QuaternionProvider.h"
#include "core/tween/StyleColorProvider.h"
#include "core/tween/StyleFloatProvider.h"
#include "core/tween/StyleLengthProvider.h"
#include "core/tween/StyleRotateProvider.h"
#include "core/tween/StyleScaleProvider.h"
#include "core/tween/StyleTranslateProvider.h"
#include "core/tween/TweenCallback.h"
#include "core/tween/TweenContext.h"
#include "core/tween/TweenProvider.h"
#include "core/tween/TweenTarget.h"
#include "core/tween/UIntProvider.h"
#include "core/tween/ULongProvider.h"
#include "core/tween/UpdateMode.h"
#include "core/tween/Variant.h"
#include "core/tween/Vector2Provider.h"
#include "core/tween/Vector3Provider.h"
#include "core/tween/Vector4Provider.h"

namespace ql::tweening {

// The handle of one tween: a small value naming a pooled tween context by
// its instance id. Create a tween, chain modifiers while it is unstarted,
// then Play; every modifier and Play return the same handle. A handle whose
// tween has ended is invalid for good, copies included (ids are never
// reused). Refusals throw base::InvalidOperationException with fixed texts
// and change nothing.
//
//   Tween::To(provider, transform, target).Duration(0.5f).EaseOutCubic().Play();
//
// A new tween lasts 1 s with no delay, linear timing, update mode Default,
// and frees itself when it completes (AutoStop). The first Play makes the
// updater's scene object, so a running Engine is needed from then on.
// Providers must outlive their tweens (shared ones from ProviderCache live
// for the process). Main thread only.
class Tween {
public:
    constexpr Tween() = default;
    constexpr explicit Tween(std::uint32_t instanceId) : _instanceId(instanceId) {}

    std::uint32_t instanceId() const noexcept { return _instanceId; }

    // Creating.
    static Tween From(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                      std::uint32_t options = 0);
    static Tween To(TweenProvider<>* provider, const TweenTarget& target, const Variant& to,
                    std::uint32_t options = 0);
    static Tween FromTo(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                        const Variant& to, std::uint32_t options = 0);

#define QL_TWEEN_TYPED(ProviderT, ValueT)                                                                  \
    template <class TTarget>                                                                               \
    static Tween From(ProviderT<TTarget>* provider, const TweenTarget& target, ValueT from) {              \
        return From(static_cast<TweenProvider<>*>(provider), target, Variant(from), 0);                    \
    }                                                                                                      \
    template <class TTarget>                                                                               \
    static Tween To(ProviderT<TTarget>* provider, const TweenTarget& target, ValueT to) {                  \
        return To(static_cast<TweenProvider<>*>(provider), target, Variant(to), 0);                        \
    }                                                                                                      \
    template <class TTarget>                                                                               \
    static Tween FromTo(ProviderT<TTarget>* provider, const TweenTarget& target, ValueT from, ValueT to) { \
        return FromTo(static_cast<TweenProvider<>*>(provider), target, Variant(from), Variant(to), 0);     \
    }
#define QL_TWEEN_TYPED_OPTIONS(ProviderT, ValueT, OptionsT)                                              \
    template <class TTarget>                                                                             \
    static Tween From(ProviderT<TTarget>* provider, const TweenTarget& target, ValueT from,              \
                      OptionsT options = OptionsT::None) {                                               \
        return From(static_cast<TweenProvider<>*>(provider), target, Variant(from),                      \
                    static_cast<std::uint32_t>(options));                                                \
    }                                                                                                    \
    template <class TTarget>                                                                             \
    static Tween To(ProviderT<TTarget>* provider, const TweenTarget& target, ValueT to,                  \
                    OptionsT options = OptionsT::None) {                                                 \
        return To(static_cast<TweenProvider<>*>(provider), target, Variant(to),                          \
                  static_cast<std::uint32_t>(options));                                                  \
    }                                                                                                    \
    template <class TTarget>                                                                             \
    static Tween FromTo(ProviderT<TTarget>* provider, const TweenTarget& target, ValueT from, ValueT to, \
                        OptionsT options = OptionsT::None) {                                             \
        return FromTo(static_cast<TweenProvider<>*>(provider), target, Variant(from), Variant(to),       \
                      static_cast<std::uint32_t>(options));                                              \
    }
#define QL_TWEEN_STYLE(ProviderT, ValueT)                                                              \
    template <class TTarget>                                                                           \
    static Tween To(ProviderT<TTarget>* provider, const TweenTarget& target, const ValueT& to) {       \
        return To(static_cast<TweenProvider<>*>(provider), target, Variant(to), 0);                    \
    }                                                                                                  \
    template <class TTarget>                                                                           \
    static Tween FromTo(ProviderT<TTarget>* provider, const TweenTarget& target, const ValueT& from,   \
                        const ValueT& to) {                                                            \
        return FromTo(static_cast<TweenProvider<>*>(provider), target, Variant(from), Variant(to), 0); \
    }

    QL_TWEEN_TYPED_OPTIONS(IntProvider, std::int32_t, IntOptions)
    QL_TWEEN_TYPED_OPTIONS(UIntProvider, std::uint32_t, UIntOptions)
    QL_TWEEN_TYPED_OPTIONS(LongProvider, std::int64_t, LongOptions)
    QL_TWEEN_TYPED_OPTIONS(ULongProvider, std::uint64_t, ULongOptions)
    QL_TWEEN_TYPED(FloatProvider, float)
    QL_TWEEN_TYPED(DoubleProvider, double)
    QL_TWEEN_TYPED_OPTIONS(ColorProvider, const engine::Color&, ColorOptions)
    QL_TWEEN_TYPED_OPTIONS(Vector2Provider, const engine::Vector2&, Vector2Options)
    QL_TWEEN_TYPED_OPTIONS(Vector3Provider, const engine::Vector3&, Vector3Options)
    QL_TWEEN_TYPED_OPTIONS(Vector4Provider, const engine::Vector4&, Vector4Options)
    QL_TWEEN_TYPED_OPTIONS(QuaternionProvider, const engine::Quaternion&, QuaternionOptions)
    QL_TWEEN_STYLE(StyleFloatProvider, engine::StyleFloat)
    QL_TWEEN_STYLE(StyleLengthProvider, engine::StyleLength)
    QL_TWEEN_STYLE(StyleScaleProvider, engine::StyleScale)
    QL_TWEEN_STYLE(StyleRotateProvider, engine::StyleRotate)
    QL_TWEEN_STYLE(StyleTranslateProvider, engine::StyleTranslate)
#undef QL_TWEEN_TYPED
#undef QL_TWEEN_TYPED_OPTIONS
#undef QL_TWEEN_STYLE

    // Style colours take their options always.
    template <class TTarget>
    static Tween To(StyleColorProvider<TTarget>* provider, const TweenTarget& target,
                    const engine::StyleColor& to, ColorOptions options) {
        return To(static_cast<TweenProvider<>*>(provider), target, Variant(to),
                  static_cast<std::uint32_t>(options));
    }
    template <class TTarget>
    static Tween FromTo(StyleColorProvider<TTarget>* provider, const TweenTarget& target,
                        const engine::StyleColor& from, const engine::StyleColor& to, ColorOptions options) {
        return FromTo(static_cast<TweenProvider<>*>(provider), target, Variant(from), Variant(to),
                      static_cast<std::uint32_t>(options));
    }

    // A tween that only passes time (and, in a sequence, holds back the next
    // element); a duration of 0 or less is refused after allocation, which
    // leaves the new tween unstarted until the updater reclaims it.
    static Tween Wait(const TweenTarget& target, float duration);
    static Tween Group(const TweenTarget& target);
    static Tween Sequence(const TweenTarget& target);
    static Tween AllocTween(TweenProvider<>* provider, const TweenTarget& target, const Variant& from,
                            const Variant& to,
                            internals::TweenContext::Flags flags = internals::TweenContext::Flags::None,
                            std::uint32_t providerOptions = 0);

    // Modifiers: refused on an invalid tween ("Invalid Tween") and on a
    // started one ("Tween modifiers must be applied before calling Play").
    Tween Duration(float seconds) const;
    Tween Delay(float seconds) const;
    Tween AddDelay(float seconds) const;
    // n >= 1 plays n + 1 passes; 0 or a negative count loops without end.
    Tween Loop(int count = -1) const;
    Tween PingPong(bool value = true) const;
    Tween From() const;
    Tween UpdateMode(tweening::UpdateMode mode) const;
    Tween UnscaledTime(bool unscaled = true) const;
    Tween Id(int id) const;
    Tween Priority(int priority) const;
    Tween OnPlay(TweenCallback callback) const;
    Tween OnStop(TweenCallback callback) const;
    Tween DestroyOnStop(bool value = true) const;
    Tween DeactivateOnStop(bool value = true) const;
    Tween DisableOnStop(bool value = true) const;
    Tween AutoStop(bool value = true) const;
    Tween EaseIn(EaseDelegate easeDelegate, const engine::Vector4& params = {}) const;
    Tween EaseOut(EaseDelegate easeDelegate, const engine::Vector4& params = {}) const;
    Tween Element(Tween element) const;

    Tween EaseInQuadratic() const;
    Tween EaseOutQuadratic() const;
    Tween EaseInOutQuadratic() const;
    Tween EaseInCubic() const;
    Tween EaseOutCubic() const;
    Tween EaseInOutCubic() const;
    Tween EaseInBack(float amplitude = 1) const;
    Tween EaseOutBack(float amplitude = 1) const;
    Tween EaseInOutBack(float amplitude = 1) const;
    Tween EaseInElastic(int oscillations = 3, float springiness = 3) const;
    Tween EaseOutElastic(int oscillations = 3, float springiness = 3) const;
    Tween EaseInOutElastic(int oscillations = 3, float springiness = 3) const;
    Tween EaseInBounce(int oscillations = 3, float springiness = 2) const;
    Tween EaseOutBounce(int oscillations = 3, float springiness = 2) const;
    Tween EaseInOutBounce(int oscillations = 3, float springiness = 2) const;
    Tween EaseInSine() const;
    Tween EaseOutSine() const;
    Tween EaseInOutSine() const;
    Tween EaseInCircle() const;
    Tween EaseOutCircle() const;
    Tween EaseInOutCircle() const;
    Tween EaseInExponential(float exponent = 2) const;
    Tween EaseOutExponential(float exponent = 2) const;
    Tween EaseInOutExponential(float exponent = 2) const;
    Tween EaseInCubicBezier(float p0, float p1, float p2, float p3) const;
    Tween EaseOutCubicBezier(float p0, float p1, float p2, float p3) const;
    Tween EaseInOutCubicBezier(float p0, float p1, float p2, float p3) const;

    // Controlling.
    Tween Play() const;
    // Frees the tween now (with its stop callback when asked); silent on an
    // invalid tween.
    void Stop(bool executeCallbacks = true) const;
    void Pause() const;
    // Advances a Manual tween; false for an invalid one.
    bool Update(float deltaTime) const;

    bool isValid() const;
    bool isPlaying() const;
    bool isPaused() const;
    float time() const;
    float normalizedTime() const;
    float duration() const;

    // Frees every playing, paused or manual tween of that very target (and
    // with that id unless it is 0); nothing without a target.
    static void Stop(const TweenTarget& target, int id = 0, bool executeCallbacks = true);
    // (Pointers would otherwise convert to the bool of the handle's Stop.)
    template <class T>
    static void Stop(T* target, int id = 0, bool executeCallbacks = true) {
        Stop(TweenTarget(target), id, executeCallbacks);
    }
    template <class T>
    static void Stop(const std::shared_ptr<T>& target, int id = 0, bool executeCallbacks = true) {
        Stop(TweenTarget(target), id, executeCallbacks);
    }
    // Frees every playing, paused or manual tween with that id; nothing for 0.
    static void Stop(int id, bool executeCallbacks = true);
    static void StopAll(bool executeCallbacks = true);
    static void Reset();
    static bool IsAnyTweenAnimating();

    // The frame event: raised once per frame after the late update while a
    // tween animates and the updater advanced one in that frame, with the
    // highest priority among them. Listeners run in the order added; one
    // added or removed during a raise takes effect from the next.
    static void AddFrameListener(base::Delegate<void(int)> listener);
    static void RemoveFrameListener(const base::Delegate<void(int)>& listener);
    static void CallFrame(int maxPriority);

    friend bool operator==(Tween a, Tween b) noexcept {
        return a._instanceId == b._instanceId;
    }

private:
    internals::TweenContext& ValidateModifierContext() const;
    internals::TweenContext* Context() const;
    Tween Ease(bool in, bool out, EaseDelegate ease, const engine::Vector4& params) const;

    std::uint32_t _instanceId = 0;
};

}  // namespace ql::tweening
