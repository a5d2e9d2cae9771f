#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/FloatProvider.h"
#include "core/tween/ProviderCache.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// Reads and writes the block's float property with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class MaterialPropertyBlockFloatProvider final : public FloatProvider<engine::MaterialPropertyBlock> {
public:
    explicit MaterialPropertyBlockFloatProvider(int propertyId) : _propertyId(propertyId) {}

    static MaterialPropertyBlockFloatProvider* Get(int propertyId) {
        return internals::ProviderCache<int, MaterialPropertyBlockFloatProvider>::Get(propertyId);
    }

    using FloatProvider<engine::MaterialPropertyBlock>::GetValue;
    using FloatProvider<engine::MaterialPropertyBlock>::SetValue;
    float GetValue(engine::MaterialPropertyBlock* target) override {
        return Require(target).GetFloat(_propertyId);
    }
    void SetValue(engine::MaterialPropertyBlock* target, float value) override {
        Require(target).SetFloat(_propertyId, value);
    }

private:
    static engine::MaterialPropertyBlock& Require(engine::MaterialPropertyBlock* target) {
        if (!target)
            throw base::NullReferenceException();
        return *target;
    }

    int _propertyId;
};

}  // namespace ql::tweening
