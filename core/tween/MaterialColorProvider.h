#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/ColorProvider.h"
#include "core/tween/ProviderCache.h"
#include "engine/Material.h"

namespace ql::tweening {

// Reads and writes the material's colour shader property with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class MaterialColorProvider final : public ColorProvider<engine::Material> {
public:
    explicit MaterialColorProvider(int propertyId) : _propertyId(propertyId) {}

    static MaterialColorProvider* Get(int propertyId) {
        return internals::ProviderCache<int, MaterialColorProvider>::Get(propertyId);
    }

    using ColorProvider<engine::Material>::GetValue;
    using ColorProvider<engine::Material>::SetValue;
    engine::Color GetValue(engine::Material* target) override {
        return Require(target).GetColor(_propertyId);
    }
    void SetValue(engine::Material* target, const engine::Color& value) override {
        Require(target).SetColor(_propertyId, value);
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
