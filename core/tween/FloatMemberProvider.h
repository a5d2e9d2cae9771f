#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/FloatProvider.h"
#include "core/tween/ProviderCache.h"

namespace ql::tweening {

// Reads and writes the float property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class FloatMemberProvider : public FloatProvider<TTarget> {
public:
    explicit FloatMemberProvider(const std::string& memberName) : _member(memberName) {}

    static FloatMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, FloatMemberProvider>::Get(memberName);
    }

    using FloatProvider<TTarget>::GetValue;
    using FloatProvider<TTarget>::SetValue;
    float GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, float value) override { _member.SetValue(target, value); }

    // The member's current value.
    float Get(TTarget* target) { return _member.GetValue(target); }

private:
    internals::FastMember<TTarget, float> _member;
};

}  // namespace ql::tweening
