#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/Vector4Provider.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// Reads and writes the block's vector property with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class MaterialPropertyBlockVectorProvider final : public Vector4Provider<engine::MaterialPropertyBlock> {
public:
    explicit MaterialPropertyBlockVectorProvider(int propertyId) : _propertyId(propertyId) {}

    static MaterialPropertyBlockVectorProvider* Get(int propertyId) {
        return internals::ProviderCache<int, MaterialPropertyBlockVectorProvider>::Get(propertyId);
    }

    using Vector4Provider<engine::MaterialPropertyBlock>::GetValue;
    using Vector4Provider<engine::MaterialPropertyBlock>::SetValue;
    engine::Vector4 GetValue(engine::MaterialPropertyBlock* target) override {
        return Require(target).GetVector(_propertyId);
    }
    void SetValue(engine::MaterialPropertyBlock* target, const engine::Vector4& value) override {
        Require(target).SetVector(_propertyId, value);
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
