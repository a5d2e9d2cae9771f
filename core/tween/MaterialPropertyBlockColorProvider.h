#pragma once

#include <string>

#include "base/Exceptions.h"
#include "core/tween/ColorProvider.h"
#include "core/tween/ProviderCache.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// Reads and writes the block's colour property with one id; one shared provider
// per id. A null target throws base::NullReferenceException.
class MaterialPropertyBlockColorProvider final : public ColorProvider<engine::MaterialPropertyBlock> {
public:
    explicit MaterialPropertyBlockColorProvider(int propertyId) : _propertyId(propertyId) {}

    static MaterialPropertyBlockColorProvider* Get(int propertyId) {
        return internals::ProviderCache<int, MaterialPropertyBlockColorProvider>::Get(propertyId);
    }

    using ColorProvider<engine::MaterialPropertyBlock>::GetValue;
    using ColorProvider<engine::MaterialPropertyBlock>::SetValue;
    engine::Color GetValue(engine::MaterialPropertyBlock* target) override {
        return Require(target).GetColor(_propertyId);
    }
    void SetValue(engine::MaterialPropertyBlock* target, const engine::Color& value) override {
        Require(target).SetColor(_propertyId, value);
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
