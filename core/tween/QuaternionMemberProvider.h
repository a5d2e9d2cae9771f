#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/QuaternionProvider.h"

namespace ql::tweening {

// Reads and writes the Quaternion property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class QuaternionMemberProvider : public QuaternionProvider<TTarget> {
public:
    explicit QuaternionMemberProvider(const std::string& memberName) : _member(memberName) {}

    static QuaternionMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, QuaternionMemberProvider>::Get(memberName);
    }

    using QuaternionProvider<TTarget>::GetValue;
    using QuaternionProvider<TTarget>::SetValue;
    engine::Quaternion GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::Quaternion& value) override {
        _member.SetValue(target, value);
    }

private:
    internals::FastMember<TTarget, engine::Quaternion> _member;
};

}  // namespace ql::tweening
