#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/FloatProvider.h"
#include "core/tween/ProviderCache.h"
#include "engine/Animator.h"

namespace ql::tweening {

// Reads and writes the animator's float parameter with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class AnimatorFloatProvider final : public FloatProvider<engine::Animator> {
public:
    explicit AnimatorFloatProvider(int propertyId) : _propertyId(propertyId) {}

    static AnimatorFloatProvider* Get(int propertyId) {
        return internals::ProviderCache<int, AnimatorFloatProvider>::Get(propertyId);
    }
    // The name is turned into its id with the animator's name hash.
    static AnimatorFloatProvider* Get(const std::string& propertyName) {
        return Get(engine::Animator::StringToHash(propertyName));
    }

    using FloatProvider<engine::Animator>::GetValue;
    using FloatProvider<engine::Animator>::SetValue;
    float GetValue(engine::Animator* target) override { return Require(target).GetFloat(_propertyId); }
    void SetValue(engine::Animator* target, float value) override {
        Require(target).SetFloat(_propertyId, value);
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
