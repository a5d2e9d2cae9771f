#pragma once

#include <string>

#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/UIntProvider.h"

namespace ql::tweening {

// Reads and writes the uint32_t property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class UIntMemberProvider : public UIntProvider<TTarget> {
public:
    explicit UIntMemberProvider(const std::string& memberName) : _member(memberName) {}

    static UIntMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, UIntMemberProvider>::Get(memberName);
    }

    using UIntProvider<TTarget>::GetValue;
    using UIntProvider<TTarget>::SetValue;
    std::uint32_t GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, const std::uint32_t& value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, std::uint32_t> _member;
};

}  // namespace ql::tweening
