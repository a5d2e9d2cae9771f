#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/StyleRotateProvider.h"

namespace ql::tweening {

// Reads and writes the StyleRotate property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class StyleRotateMemberProvider : public StyleRotateProvider<TTarget> {
public:
    explicit StyleRotateMemberProvider(const std::string& memberName) : _member(memberName) {}

    static StyleRotateMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, StyleRotateMemberProvider>::Get(memberName);
    }

    using StyleRotateProvider<TTarget>::GetValue;
    using StyleRotateProvider<TTarget>::SetValue;
    engine::StyleRotate GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::StyleRotate& value) override {
        _member.SetValue(target, value);
    }

private:
    internals::FastMember<TTarget, engine::StyleRotate> _member;
};

}  // namespace ql::tweening
