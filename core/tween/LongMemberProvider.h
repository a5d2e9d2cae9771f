#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/LongProvider.h"
#include "core/tween/ProviderCache.h"

namespace ql::tweening {

// Reads and writes the int64_t property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class LongMemberProvider : public LongProvider<TTarget> {
public:
    explicit LongMemberProvider(const std::string& memberName) : _member(memberName) {}

    static LongMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, LongMemberProvider>::Get(memberName);
    }

    using LongProvider<TTarget>::GetValue;
    using LongProvider<TTarget>::SetValue;
    std::int64_t GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const std::int64_t& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, std::int64_t> _member;
};

}  // namespace ql::tweening
