#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/Vector3Provider.h"

namespace ql::tweening {

// Reads and writes the Vector3 property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class Vector3MemberProvider : public Vector3Provider<TTarget> {
public:
    explicit Vector3MemberProvider(const std::string& memberName) : _member(memberName) {}

    static Vector3MemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, Vector3MemberProvider>::Get(memberName);
    }

    using Vector3Provider<TTarget>::GetValue;
    using Vector3Provider<TTarget>::SetValue;
    engine::Vector3 GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::Vector3& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, engine::Vector3> _member;
};

}  // namespace ql::tweening
