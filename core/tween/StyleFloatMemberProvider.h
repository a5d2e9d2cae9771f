#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/StyleFloatProvider.h"

namespace ql::tweening {

// Reads and writes the StyleFloat property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class StyleFloatMemberProvider : public StyleFloatProvider<TTarget> {
public:
    explicit StyleFloatMemberProvider(const std::string& memberName) : _member(memberName) {}

    static StyleFloatMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, StyleFloatMemberProvider>::Get(memberName);
    }

    using StyleFloatProvider<TTarget>::GetValue;
    using StyleFloatProvider<TTarget>::SetValue;
    engine::StyleFloat GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::StyleFloat& value) override {
        _member.SetValue(target, value);
    }

private:
    internals::FastMember<TTarget, engine::StyleFloat> _member;
};

}  // namespace ql::tweening
