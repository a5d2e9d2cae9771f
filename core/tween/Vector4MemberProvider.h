#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/Vector4Provider.h"

namespace ql::tweening {

// Reads and writes the Vector4 property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class Vector4MemberProvider : public Vector4Provider<TTarget> {
public:
    explicit Vector4MemberProvider(const std::string& memberName) : _member(memberName) {}

    static Vector4MemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, Vector4MemberProvider>::Get(memberName);
    }

    using Vector4Provider<TTarget>::GetValue;
    using Vector4Provider<TTarget>::SetValue;
    engine::Vector4 GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::Vector4& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, engine::Vector4> _member;
};

}  // namespace ql::tweening
