#pragma once

#include "base/Exceptions.h"
#include "core/tween/ProviderCache.h"
#include "engine/Material.h"

namespace ql::tweening {

// The shared provider of type T for a property id, refused with
// base::InvalidOperationException ("Specified material property does not
// exist") when the material has no property with that id.
class MaterialProviderUtils {
public:
    template <class T>
    static T* GetProvider(const engine::Material* target, int propertyId) {
        if (!target || !target->HasProperty(propertyId))
            throw base::InvalidOperationException("Specified material property does not exist");
        return internals::ProviderCache<int, T>::Get(propertyId);
    }
};

}  // namespace ql::tweening
