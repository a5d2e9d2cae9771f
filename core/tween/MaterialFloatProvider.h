#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/FloatProvider.h"
#include "core/tween/ProviderCache.h"
#include "engine/Material.h"

namespace ql::tweening {

// Reads and writes the material's float shader property with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class MaterialFloatProvider final : public FloatProvider<engine::Material> {
public:
    explicit MaterialFloatProvider(int propertyId) : _propertyId(propertyId) {}

    static MaterialFloatProvider* Get(int propertyId) {
        return internals::ProviderCache<int, MaterialFloatProvider>::Get(propertyId);
    }

    using FloatProvider<engine::Material>::GetValue;
    using FloatProvider<engine::Material>::SetValue;
    float GetValue(engine::Material* target) override { return Require(target).GetFloat(_propertyId); }
    void SetValue(engine::Material* target, float value) override {
        Require(target).SetFloat(_propertyId, value);
    }

private:
    static engine::Material& Require(engine::Material* target) {
        if (!target)
            throw base::NullReferenceException();
        return *target;
    }

    int _propertyId;
};

}  // namespace ql::tweening
