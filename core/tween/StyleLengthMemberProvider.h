#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/StyleLengthProvider.h"

namespace ql::tweening {

// Reads and writes the StyleLength property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class StyleLengthMemberProvider : public StyleLengthProvider<TTarget> {
public:
    explicit StyleLengthMemberProvider(const std::string& memberName) : _member(memberName) {}

    static StyleLengthMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, StyleLengthMemberProvider>::Get(memberName);
    }

    using StyleLengthProvider<TTarget>::GetValue;
    using StyleLengthProvider<TTarget>::SetValue;
    engine::StyleLength GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::StyleLength& value) override {
        _member.SetValue(target, value);
    }

    // The member's current value.
    engine::StyleLength Get(TTarget* target) { return _member.GetValue(target); }
    void Set(TTarget* target, const engine::StyleLength& value) { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, engine::StyleLength> _member;
};

}  // namespace ql::tweening
