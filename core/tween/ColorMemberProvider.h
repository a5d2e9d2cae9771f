#pragma once

#include <string>

#include "core/tween/ColorProvider.h"
#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"

namespace ql::tweening {

// Reads and writes the Color property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class ColorMemberProvider : public ColorProvider<TTarget> {
public:
    explicit ColorMemberProvider(const std::string& memberName) : _member(memberName) {}

    static ColorMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, ColorMemberProvider>::Get(memberName);
    }

    using ColorProvider<TTarget>::GetValue;
    using ColorProvider<TTarget>::SetValue;
    engine::Color GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const engine::Color& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, engine::Color> _member;
};

}  // namespace ql::tweening
