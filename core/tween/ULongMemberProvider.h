#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/ULongProvider.h"

namespace ql::tweening {

// Reads and writes the uint64_t property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class ULongMemberProvider : public ULongProvider<TTarget> {
public:
    explicit ULongMemberProvider(const std::string& memberName) : _member(memberName) {}

    static ULongMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, ULongMemberProvider>::Get(memberName);
    }

    using ULongProvider<TTarget>::GetValue;
    using ULongProvider<TTarget>::SetValue;
    std::uint64_t GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const std::uint64_t& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, std::uint64_t> _member;
};

}  // namespace ql::tweening
