#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/StyleScaleProvider.h"

namespace ql::tweening {

// Reads and writes the StyleScale property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class StyleScaleMemberProvider : public StyleScaleProvider<TTarget> {
public:
    explicit StyleScaleMemberProvider(const std::string& memberName) : _member(memberName) {}

    static StyleScaleMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, StyleScaleMemberProvider>::Get(memberName);
    }

    using StyleScaleProvider<TTarget>::GetValue;
    using StyleScaleProvider<TTarget>::SetValue;
    engine::StyleScale GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::StyleScale& value) override {
        _member.SetValue(target, value);
    }

private:
    internals::FastMember<TTarget, engine::StyleScale> _member;
};

}  // namespace ql::tweening
