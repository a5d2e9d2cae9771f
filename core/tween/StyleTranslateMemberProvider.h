#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/StyleTranslateProvider.h"

namespace ql::tweening {

// Reads and writes the StyleTranslate property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class StyleTranslateMemberProvider : public StyleTranslateProvider<TTarget> {
public:
    explicit StyleTranslateMemberProvider(const std::string& memberName) : _member(memberName) {}

    static StyleTranslateMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, StyleTranslateMemberProvider>::Get(memberName);
    }

    using StyleTranslateProvider<TTarget>::GetValue;
    using StyleTranslateProvider<TTarget>::SetValue;
    engine::StyleTranslate GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::StyleTranslate& value) override {
        _member.SetValue(target, value);
    }

private:
    internals::FastMember<TTarget, engine::StyleTranslate> _member;
};

}  // namespace ql::tweening
