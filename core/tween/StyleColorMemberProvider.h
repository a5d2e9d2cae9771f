#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/StyleColorProvider.h"

namespace ql::tweening {

// Reads and writes the StyleColor property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class StyleColorMemberProvider : public StyleColorProvider<TTarget> {
public:
    explicit StyleColorMemberProvider(const std::string& memberName) : _member(memberName) {}

    static StyleColorMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, StyleColorMemberProvider>::Get(memberName);
    }

    using StyleColorProvider<TTarget>::GetValue;
    using StyleColorProvider<TTarget>::SetValue;
    engine::StyleColor GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::StyleColor& value) override {
        _member.SetValue(target, value);
    }

private:
    internals::FastMember<TTarget, engine::StyleColor> _member;
};

}  // namespace ql::tweening
