#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/ProviderCache.h"
#include "core/tween/Vector4Provider.h"
#include "engine/Material.h"

namespace ql::tweening {

// Reads and writes the material's vector shader property with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class MaterialVectorProvider final : public Vector4Provider<engine::Material> {
public:
    explicit MaterialVectorProvider(int propertyId) : _propertyId(propertyId) {}

    static MaterialVectorProvider* Get(int propertyId) {
        return internals::ProviderCache<int, MaterialVectorProvider>::Get(propertyId);
    }

    using Vector4Provider<engine::Material>::GetValue;
    using Vector4Provider<engine::Material>::SetValue;
    engine::Vector4 GetValue(engine::Material* target) override {
        return Require(target).GetVector(_propertyId);
    }
    void SetValue(engine::Material* target, const engine::Vector4& value) override {
        Require(target).SetVector(_propertyId, value);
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
