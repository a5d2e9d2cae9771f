#pragma once

#include <cstdint>

#include "core/tween/TweenTarget.h"
#include "core/tween/Variant.h"

namespace ql::tweening {

template <class TTarget = void>
class TweenProvider;

// How a tween reads, writes and interpolates its value: the type-neutral
// face that tween contexts call. Providers keep no per-target state and are
// shared by any number of tweens; whoever hands one to a tween keeps it
// alive for the tween's life (the shared providers of ProviderCache live
// for the whole process). Main thread only.
template <>
class TweenProvider<void> {
public:
    virtual ~TweenProvider() = default;

    virtual Variant Evalulate(const Variant& from, const Variant& to, float normalizedTime,
                              std::uint32_t options) = 0;
    virtual Variant GetValue(const TweenTarget& target, std::uint32_t options) = 0;
    virtual void SetValue(const TweenTarget& target, const Variant& value, std::uint32_t options) = 0;
};

// A provider for targets of type TTarget: a target of another type reaches
// the typed operations as null.
template <class TTarget>
class TweenProvider : public TweenProvider<void> {
public:
    using Target = TTarget;

    Variant GetValue(const TweenTarget& target, std::uint32_t options) final {
        return GetValue(target.As<TTarget>(), options);
    }
    void SetValue(const TweenTarget& target, const Variant& value, std::uint32_t options) final {
        SetValue(target.As<TTarget>(), value, options);
    }

    virtual Variant GetValue(TTarget* target, std::uint32_t options) = 0;
    virtual void SetValue(TTarget* target, const Variant& value, std::uint32_t options) = 0;
};

}  // namespace ql::tweening
