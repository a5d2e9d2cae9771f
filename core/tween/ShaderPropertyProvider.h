#pragma once

#include "base/Exceptions.h"
#include "core/tween/ProviderCache.h"

namespace ql::tweening {

// Reads and writes one shader property, by id, of a material or a material
// property block, through the value provider of the property's type; one
// shared provider per id. A null target throws base::NullReferenceException.
template <class Target, template <class> class ValueProvider, class Value, class SetArgument,
          Value (Target::*Getter)(int) const, void (Target::*Setter)(int, SetArgument)>
class ShaderPropertyProvider final : public ValueProvider<Target> {
public:
    explicit ShaderPropertyProvider(int propertyId) : _propertyId(propertyId) {}

    static ShaderPropertyProvider* Get(int propertyId) {
        return internals::ProviderCache<int, ShaderPropertyProvider>::Get(propertyId);
    }

    using ValueProvider<Target>::GetValue;
    using ValueProvider<Target>::SetValue;
    Value GetValue(Target* target) override { return (Require(target).*Getter)(_propertyId); }
    void SetValue(Target* target, SetArgument value) override {
        (Require(target).*Setter)(_propertyId, value);
    }

private:
    static Target& Require(Target* target) {
        if (!target)
            throw base::NullReferenceException();
        return *target;
    }

    int _propertyId;
};

}  // namespace ql::tweening
