#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/IntProvider.h"
#include "core/tween/ProviderCache.h"

namespace ql::tweening {

// Reads and writes the int32_t property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class IntMemberProvider : public IntProvider<TTarget> {
public:
    explicit IntMemberProvider(const std::string& memberName) : _member(memberName) {}

    static IntMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, IntMemberProvider>::Get(memberName);
    }

    using IntProvider<TTarget>::GetValue;
    using IntProvider<TTarget>::SetValue;
    std::int32_t GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const std::int32_t& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, std::int32_t> _member;
};

}  // namespace ql::tweening
