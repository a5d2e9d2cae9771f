#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/Vector2Provider.h"

namespace ql::tweening {

// Reads and writes the Vector2 property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class Vector2MemberProvider : public Vector2Provider<TTarget> {
public:
    explicit Vector2MemberProvider(const std::string& memberName) : _member(memberName) {}

    static Vector2MemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, Vector2MemberProvider>::Get(memberName);
    }

    using Vector2Provider<TTarget>::GetValue;
    using Vector2Provider<TTarget>::SetValue;
    engine::Vector2 GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::Vector2& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, engine::Vector2> _member;
};

}  // namespace ql::tweening
