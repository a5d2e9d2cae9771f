#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/IntProvider.h"
#include "core/tween/ProviderCache.h"
#include "engine/Animator.h"

namespace ql::tweening {

// Reads and writes the animator's integer parameter with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class AnimatorIntProvider final : public IntProvider<engine::Animator> {
public:
    explicit AnimatorIntProvider(int propertyId) : _propertyId(propertyId) {}

    static AnimatorIntProvider* Get(int propertyId) {
        return internals::ProviderCache<int, AnimatorIntProvider>::Get(propertyId);
    }
    // The name is turned into its id with the animator's name hash.
    static AnimatorIntProvider* Get(const std::string& propertyName) {
        return Get(engine::Animator::StringToHash(propertyName));
    }

    using IntProvider<engine::Animator>::GetValue;
    using IntProvider<engine::Animator>::SetValue;
    std::int32_t GetValue(engine::Animator* target) override {
        return Require(target).GetInteger(_propertyId);
    }
    void SetValue(engine::Animator* target, const std::int32_t& value) override {
        Require(target).SetInteger(_propertyId, value);
    }

private:
    static engine::Animator& Require(engine::Animator* target) {
        if (!target)
            throw base::NullReferenceException();
        return *target;
    }

    int _propertyId;
};

}  // namespace ql::tweening
