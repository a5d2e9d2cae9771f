#pragma once

#include <string>

#include "core/tween/DoubleProvider.h"
#include "core/tween/FastMember.h"
#include "core/tween/ProviderCache.h"

namespace ql::tweening {

// Reads and writes the double property or field of TTarget with a given name
// (resolved once, see FastMember). One shared provider per name:
// Get(memberName). Keeps no per-target state.
template <class TTarget>
class DoubleMemberProvider : public DoubleProvider<TTarget> {
public:
    explicit DoubleMemberProvider(const std::string& memberName) : _member(memberName) {}

    static DoubleMemberProvider* Get(const std::string& memberName) {
        return internals::ProviderCache<std::string, DoubleMemberProvider>::Get(memberName);
    }

    using DoubleProvider<TTarget>::GetValue;
    using DoubleProvider<TTarget>::SetValue;
    double GetValue(TTarget* target) override { return _member.GetValue(target); }
    void SetValue(TTarget* target, double value) override { _member.SetValue(target, value); }

private:
    internals::FastMember<TTarget, double> _member;
};

}  // namespace ql::tweening
